// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppsSection.h"

#include "AppRow.h"
#include "EmptyState.h"

#include "audio/engine/AudioEngine.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/SectionHeader.h"

#include <QVBoxLayout>

AppsSection::AppsSection(AudioEngine& engine, LocalizationManager& localization, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_localization(localization)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);

    m_count = new RoleLabel(KitFont::monospaced(9, QFont::Medium), &Palette::textTertiary);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_header = new SectionHeader(localization.t(QStringLiteral("menu.sectionApps")), m_count, this);
    stack->addWidget(m_header);

    m_rowsBox = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    stack->addWidget(m_rowsBox);

    m_empty = new EmptyState(localization, this);
    stack->addWidget(m_empty);

    connect(&engine, &AudioEngine::appsChanged, this, &AppsSection::reconcile);
    connect(&localization, &LocalizationManager::languageChanged, this, &AppsSection::applyTexts);
    reconcile();
}

void AppsSection::applyTexts()
{
    m_header->setTitle(m_localization.t(QStringLiteral("menu.sectionApps")));
}

void AppsSection::reconcile()
{
    const AudioEngine::AppList& apps = m_engine.apps();
    QList<AppRow*> order;
    order.reserve(apps.size());
    QHash<QString, AppRow*> kept;
    int playing = 0;
    for (const auto& app : apps) {
        if (app->isRunningOutput())
            ++playing;
        if (kept.contains(app->id()))
            continue;
        AppRow* row = m_rows.take(app->id());
        if (row)
            row->setApp(app);
        else
            row = new AppRow(m_engine, m_localization, app, m_rowsBox);
        kept.insert(app->id(), row);
        order.append(row);
    }
    // Deleted once control is back in the event loop: the change may come from the leaving
    // widget's own menu or button, still on the stack.
    for (AppRow* gone : std::as_const(m_rows)) {
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(kept);

    if (order != m_order) {
        // Re-inserting a row moves it; it is never rebuilt, so its hover and any drag survive.
        for (int i = 0; i < order.size(); ++i)
            m_rowsLayout->insertWidget(i, order[i]);
        m_order = std::move(order);
    }
    m_count->setText(QString::number(playing));
    m_rowsBox->setVisible(!m_order.isEmpty());
    m_empty->setVisible(m_order.isEmpty());
}
