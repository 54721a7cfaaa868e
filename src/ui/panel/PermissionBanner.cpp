// SPDX-License-Identifier: GPL-3.0-or-later
#include "PermissionBanner.h"

#include "audio/engine/AudioEngine.h"
#include "platform/system/DesktopSettings.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/SymbolLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Around the box: 12 at the sides, 10 above, none below; inside it: 10 all round.
const QMargins outer(12, 10, 12, 0);
constexpr int inner = 10;

} // namespace

PermissionBanner::PermissionBanner(AudioEngine& engine, LocalizationManager& localization, QWidget* parent)
    : QWidget(parent), m_localization(localization)
{
    auto* stack = new QVBoxLayout(this);
    // Content sits inside both margins, so it lands within the box paintEvent draws at the outer
    // margin. That gives 22 at left and right, 20 at the top and 10 at the bottom.
    stack->setContentsMargins(outer + QMargins(inner, inner, inner, inner));
    stack->setSpacing(6);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(5);
    auto* warning = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 9, &Palette::warm, this);
    warning->setWeight(Symbols::Weight::bold);
    titleRow->addWidget(warning);
    m_title = new RoleLabel(KitFont::system(10.5, QFont::DemiBold), &Palette::textPrimary, this);
    titleRow->addWidget(m_title, 1);
    stack->addLayout(titleRow);

    m_body = new RoleLabel(KitFont::system(9, QFont::Medium), &Palette::textSecondary, this);
    // The body wraps and is top-aligned, so a long translation grows the banner downward rather
    // than being cut.
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(m_body);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const QMargins buttonPadding(8, 4, 8, 4);
    // Settings is drawn filled in the warm colour and retry only outlined, so the first stands out
    // as the main action.
    m_settings = new PlainButton(QString(), 9, QFont::Medium, &Palette::canvasDeep, this);
    m_settings->setFill(&Palette::warm, 1.0, 0);
    m_retry = new PlainButton(QString(), 9, QFont::Medium, &Palette::textSecondary, this);
    m_retry->setBorder(&Palette::stroke, 1.0);
    // Both buttons share the capsule shape and padding. The stretch after them keeps them packed
    // to the left.
    for (PlainButton* button : {m_settings, m_retry}) {
        button->setCapsule();
        button->setPadding(buttonPadding);
    }
    buttons->addWidget(m_settings);
    buttons->addWidget(m_retry);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    // Whether a settings program was found is not the user's concern here: without one nothing
    // happens.
    connect(m_settings, &QAbstractButton::clicked, this, [] { DesktopSettings::openSoundSettings(); });
    // The lambda holds the engine by reference, so the engine must outlive the banner.
    connect(m_retry, &QAbstractButton::clicked, this, [&engine] { engine.retryAudioCapture(); });
    connect(&localization, &LocalizationManager::languageChanged, this, &PermissionBanner::applyTexts);
    // Texts are filled here and refilled whenever the language changes.
    applyTexts();
}

void PermissionBanner::applyTexts()
{
    m_title->setText(m_localization.t(QStringLiteral("permission.title")));
    m_body->setText(m_localization.t(QStringLiteral("permission.body")));
    m_settings->setText(m_localization.t(QStringLiteral("permission.action")));
    m_retry->setText(m_localization.t(QStringLiteral("permission.retry")));
}

void PermissionBanner::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is the widget minus the outer margin, so its bottom edge meets the widget's bottom;
    // 9 is the corner radius.
    const RoundedShape box = RoundedShape::continuous(QRectF(rect().marginsRemoved(outer)), 9.0);
    // A faint wash and a stronger border in the warm colour, read from the current palette at each
    // paint so a theme change recolours the box.
    box.fill(painter, Palette::withOpacity(palette.warm, 0.09));
    box.strokeBorder(painter, 1.0, Palette::withOpacity(palette.warm, 0.32));
}
