#pragma once

#include "platform/toolkit.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Building blocks shared by the small fixed-layout dialogs.
namespace dialoglayout {

// Fixed size, title, and a frame without minimise or maximise buttons.
void setUp(QDialog *dialog, const char *objectName, const QString &title, QSize size, bool closeBox = true);
// Centres the dialog over its parent's window, its top edge at half that
// window's height below its top.
void placeOverParent(QDialog *dialog);
// Keys go back to the window the dialog was asked over, even where no
// window manager hands the activation back.
void returnToParent(QDialog *dialog);
QLabel *label(QDialog *dialog, const char *name, const QString &text, QRect where);
QPushButton *button(QDialog *dialog, const char *name, const QString &caption, QRect where);
QLineEdit *field(QDialog *dialog, const char *name, QRect where);
// Draws a standard icon with its top-left corner at the given point.
void paintIcon(QDialog *dialog, toolkit::Icon icon, QPoint at);

} // namespace dialoglayout
