#pragma once

// The main window's controls, each as its class and its object name, listed
// once: the window declares its members from this list and the tests find
// the same controls by name from it.
//   Canvas: the window's content area.
//   Timer2: type-to-find's pause; when it runs out, the typed letters are
//   forgotten.
#define PINAFILE_MAINWIN_CONTROLS(X)                                                                       \
    X(QWidget, Canvas)                                                                                     \
    X(Shape, RoundRectangle2)                                                                              \
    X(TextArea, Textarea)                                                                                  \
    X(Shape, RoundRectangle1)                                                                              \
    X(TextField, Rubrik)                                                                                   \
    X(Shape, Rectangle1)                                                                                   \
    X(Label, StaticText1)                                                                                  \
    X(Label, StaticText2)                                                                                  \
    X(Popup, TabPop)                                                                                       \
    X(Popup, RubPop)                                                                                       \
    X(TextField, Hiddenfield)                                                                              \
    X(Label, info)                                                                                         \
    X(QFrame, Separator1)                                                                                  \
    X(Arrow, NewArrow)                                                                                     \
    X(Arrow, SaveArrow)                                                                                    \
    X(Arrow, UpArrow)                                                                                      \
    X(Arrow, DownArrow)                                                                                    \
    X(QPushButton, NewButt)                                                                                \
    X(QPushButton, SearchButton)                                                                           \
    X(QPushButton, RemoveButton)                                                                           \
    X(QPushButton, SaveButton)                                                                             \
    X(QPushButton, PrintButton)                                                                            \
    X(Shape, Rectangle2)                                                                                   \
    X(Timer, Timer2)
