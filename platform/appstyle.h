#pragma once

#include <QProxyStyle>

// The desktop's own style, with one change: the icons of the toolbar and
// menu bar extension buttons are read when first drawn instead of when the
// menu bar is built. Reading them makes Qt try every image-format plugin on
// the picture (JPEG, GIF, ICO and the libraries under them), which a start
// whose menu bar never overflows does not need.
class AppStyle : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppStyle)

public:
    AppStyle() = default;

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
