// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuBarPanel.h"

#include "HiddenDevicesSection.h"
#include "MasterMeter.h"
#include "PanelContent.h"
#include "PanelFooter.h"
#include "PanelHeader.h"
#include "PermissionBanner.h"

#include "audio/engine/AudioEngine.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/BackdropScrollArea.h"
#include "ui/kit/Hairline.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PanelBackground.h"

#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

MenuBarPanel::MenuBarPanel(AudioEngine& engine, LocalizationManager& localization, QWidget* parent)
    : QWidget(parent), m_engine(engine)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Every part sits on one PanelBackground body; the outer layout has no margins, so the body
    // fills the panel.
    auto* body = new PanelBackground(this);
    outer->addWidget(body);

    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_header = new PanelHeader(localization, body);
    m_meter = new MasterMeter(engine, body);
    m_banner = new PermissionBanner(engine, localization, body);
    // Made without a parent and handed to the scroll area below.
    m_content = new PanelContent(engine, localization);
    m_scroll = new BackdropScrollArea(m_content, body);
    m_footer = new PanelFooter(engine, localization, body);

    stack->addWidget(m_header);
    stack->addWidget(m_meter);
    stack->addWidget(new Hairline(body));
    stack->addWidget(m_banner);
    // Stretch 1: the scroll area takes whatever height is left, so when the panel is made shorter
    // only the list shrinks and scrolls.
    stack->addWidget(m_scroll, 1);
    stack->addWidget(new Hairline(body));
    stack->addWidget(m_footer);

    // Each animation step goes through setShownHeight, which emits heightChanged.
    m_heightAnimation = new QVariantAnimation(this);
    m_heightAnimation->setDuration(heightMilliseconds);
    m_heightAnimation->setEasingCurve(Motion::easeInOut());
    connect(m_heightAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setShownHeight(value.toInt()); });

    connect(m_header, &PanelHeader::settingsRequested, this, &MenuBarPanel::settingsRequested);
    connect(&engine, &AudioEngine::appsChanged, this, &MenuBarPanel::followHeight);
    connect(&engine, &AudioEngine::expandedAppIDChanged, this, &MenuBarPanel::followHeight);
    // After the hidden devices' list has taken the new devices (it listens too).
    connect(&engine, &AudioEngine::outputDevicesChanged, this, &MenuBarPanel::followHeight,
            Qt::QueuedConnection);
    // The banner's visibility is updated before the new target is worked out, so the minimum size
    // hint counts the banner as it now is.
    connect(&engine, &AudioEngine::audioCaptureBlockedChanged, this, [this] {
        showBanner();
        followHeight();
    });
    showBanner();
    // The first height is taken at once, not animated. m_shownHeight starts at 0 and heightFor is
    // never below 214, so setShownHeight does not skip it.
    m_targetHeight = panelHeight();
    setFixedWidth(panelWidth);
    // As tall as it asks at most; shorter where the window hosting it has less room.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    setShownHeight(m_targetHeight);
}

// Three apps with one expanded: 214 + 246 + 316 = 776, capped to 700. With no apps: 214 + 130 =
// 344. Rows stop counting at six, and a negative extra adds nothing.
int MenuBarPanel::heightFor(qsizetype appCount, bool hasExpandedApp, bool captureBlocked, int extra)
{
    const qsizetype rows = std::min<qsizetype>(appCount, 6);
    const qsizetype height = 214 + 82 * rows + (hasExpandedApp ? 316 : 0) + (appCount == 0 ? 130 : 0) +
                             (captureBlocked ? 104 : 0) + std::max(extra, 0);
    return int(std::min<qsizetype>(height, 700));
}

int MenuBarPanel::panelHeight() const
{
    const HiddenDevicesSection* hidden = m_content->hiddenDevicesSection();
    // The section and the content's spacing above it.
    const int hiddenRoom = hidden->isHidden() ? 0 : hidden->sizeHint().height() + 14;
    return heightFor(m_engine.apps().size(), m_engine.expandedAppID().has_value(),
                     m_engine.audioCaptureBlocked(), hiddenRoom);
}

QSize MenuBarPanel::sizeHint() const
{
    return QSize(panelWidth, m_shownHeight);
}

QSize MenuBarPanel::minimumSizeHint() const
{
    // The header, the meter, the banner and the footer stay whole; the list gives way.
    return QSize(panelWidth, std::min(m_shownHeight, minimumHeightForList()));
}

// The fixed parts' hinted heights plus 2 points, plus the banner while it is shown, plus the 120
// points the list keeps.
int MenuBarPanel::minimumHeightForList() const
{
    int height =
        m_header->sizeHint().height() + m_meter->sizeHint().height() + m_footer->sizeHint().height() + 2;
    if (!m_banner->isHidden())
        height += m_banner->sizeHint().height();
    return height + minimumListHeight;
}

// Spontaneous shows come from the window system, such as re-exposure. Only a show the application
// itself makes resets the scroll.
void MenuBarPanel::showEvent(QShowEvent* event)
{
    // Each opening starts at the top of the list, wherever the last one was left.
    if (!event->spontaneous())
        m_scroll->verticalScrollBar()->setValue(0);
    QWidget::showEvent(event);
}

// An unchanged target leaves a running animation alone. A new one restarts from the height shown
// now, so an interrupted move continues from where it is.
void MenuBarPanel::followHeight()
{
    const int target = panelHeight();
    if (target == m_targetHeight)
        return;
    m_targetHeight = target;
    m_heightAnimation->stop();
    m_heightAnimation->setStartValue(m_shownHeight);
    m_heightAnimation->setEndValue(target);
    m_heightAnimation->start();
}

// The maximum height lets the panel be made shorter but never taller than the animated height.
// updateGeometry makes the hosting layout read the new hints.
void MenuBarPanel::setShownHeight(int height)
{
    if (height == m_shownHeight)
        return;
    m_shownHeight = height;
    setMaximumHeight(height);
    updateGeometry();
    // Shown on its own, the panel is its own window and takes the height itself.
    if (isWindow())
        resize(panelWidth, height);
    Q_EMIT heightChanged(height);
}

void MenuBarPanel::showBanner()
{
    m_banner->setVisible(m_engine.audioCaptureBlocked());
}
