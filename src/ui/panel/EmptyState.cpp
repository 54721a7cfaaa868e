// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmptyState.h"

#include "settings/LocalizationManager.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/SymbolLabel.h"

#include <QPainter>
#include <QVBoxLayout>

// Builds a centred column of glyph, title and body with 18-point side and 26-point vertical
// margins. The texts are set at the end of the constructor and again on each language change.
EmptyState::EmptyState(LocalizationManager& localization, QWidget* parent)
    : QWidget(parent), m_localization(localization)
{
    // Expanding across so the card fills the section's width; Preferred down so its height follows
    // however many lines the body wraps to.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 26, 18, 26);
    stack->setSpacing(8);
    auto* glyph = new SymbolLabel(QStringLiteral("waveform.slash"), 22, &Palette::textTertiary, this);
    glyph->setWeight(Symbols::Weight::light);
    m_title = new RoleLabel(KitFont::system(12, QFont::DemiBold), &Palette::textSecondary, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_body = new RoleLabel(KitFont::system(10, QFont::Medium), &Palette::textTertiary, this);
    // Top-aligned so the wrapped lines start just under the title, whatever height the card is
    // given.
    m_body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_body->setWordWrap(true);
    stack->addWidget(glyph, 0, Qt::AlignHCenter);
    stack->addWidget(m_title);
    stack->addWidget(m_body);

    // Connected before the first applyTexts, since the signal fires only on a later change and the
    // labels start empty.
    connect(&localization, &LocalizationManager::languageChanged, this, &EmptyState::applyTexts);
    applyTexts();
}

void EmptyState::applyTexts()
{
    m_title->setText(m_localization.t(QStringLiteral("menu.emptyTitle")));
    m_body->setText(m_localization.t(QStringLiteral("menu.emptyBody")));
}

// A continuous rounded card with a 10-point radius, filled with the surface role and outlined with
// a 1-point stroke. The colours are read from Palette::of(this) on each paint, so a change of
// scheme recolours it on the next repaint.
void EmptyState::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape shape = RoundedShape::continuous(QRectF(rect()), 10.0);
    shape.fill(painter, palette.surface);
    shape.strokeBorder(painter, 1.0, palette.stroke);
}
