/*
 * Helpers that give the small dialogs one look and behaviour. setUp fixes the frame and size, the
 * widget makers place children at fixed pixel rectangles, and placeOverParent positions the dialog
 * by its fixed size, so a dialog calls setUp before placeOverParent.
 */
#include "dialogs/dialoglayout.h"

#include <QPainter>

#include <limits>

namespace dialoglayout {

void setUp(QDialog *dialog, const char *objectName, const QString &title, QSize size, bool closeBox)
{
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setWindowTitle(title);
    dialog->setFixedSize(size);
    // CustomizeWindowHint with only the title hint drops the system buttons; the close button is
    // added back only when asked for.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
}

void placeOverParent(QDialog *dialog)
{
    const QWidget *parent = dialog->parentWidget();
    if (!parent)
        return;
    const QRect over = parent->window()->geometry();
    // Example: a parent window at x 100 and 800 wide, with a dialog 329 wide, gives x = 100 + (800
    // - 329) / 2 = 335, and integer halving drops the half pixel.
    dialog->move(over.x() + (over.width() - dialog->width()) / 2, over.y() + over.height() / 2);
}

void returnToParent(QDialog *dialog)
{
    if (QWidget *parent = dialog->parentWidget())
        parent->window()->activateWindow();
}

QLabel *label(QDialog *dialog, const char *name, const QString &text, QRect where)
{
    auto *label = new QLabel(text, dialog);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(where);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton *button(QDialog *dialog, const char *name, const QString &caption, QRect where)
{
    auto *button = new QPushButton(caption, dialog);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(where);
    button->setAccessibleName(caption);
    // Without this, a button that gains focus would become the default and take Enter; only a
    // button given setDefault does.
    button->setAutoDefault(false);
    return button;
}

QLineEdit *field(QDialog *dialog, const char *name, QRect where)
{
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QString::fromLatin1(name));
    // Not Qt's silent cut at 32,767 characters: a pasted search text must be
    // searched whole.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setGeometry(where);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::Text, Qt::black);
    field->setPalette(palette);
    return field;
}

void paintIcon(QDialog *dialog, toolkit::Icon icon, QPoint at)
{
    // A QPainter on the dialog works only inside its paintEvent, so this is called from there.
    QPainter painter(dialog);
    painter.drawPixmap(at, toolkit::icon(icon));
}

} // namespace dialoglayout
