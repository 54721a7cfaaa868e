// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An application's icon in its row: the desktop's icon for it, or a dashed placeholder when none
// was found, in a small rounded frame; dimmed while the application produces no sound.

#include "platform/workspace/AppIcon.h"

#include <QPixmap>
#include <QWidget>

class AppIconView : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 26;

    explicit AppIconView(const AppIcon& icon, QWidget* parent = nullptr);

    void setIcon(const AppIcon& icon);
    // Whether an image was found for the icon (else the placeholder shows).
    bool hasImage() const { return !m_image.isNull(); }
    void setDimmed(bool dimmed);
    bool isDimmed() const { return m_dimmed; }

    // The icon's image at `pixels` device pixels, or a null pixmap when the desktop has none.
    static QPixmap imageFor(const AppIcon& icon, int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcon m_icon;
    QPixmap m_image;
    bool m_dimmed = false;
};
