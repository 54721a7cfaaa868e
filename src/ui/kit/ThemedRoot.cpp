// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThemedRoot.h"

#include <QVBoxLayout>

ThemedRoot::ThemedRoot(QWidget* content, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setContent(content);
}

void ThemedRoot::setContent(QWidget* content)
{
    if (content == m_content)
        return;
    delete m_content;
    m_content = content;
    if (m_content)
        layout()->addWidget(m_content);
}

void ThemedRoot::setColorScheme(ColorScheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    // Widgets read their palette while painting, so repainting every one of them is all a change
    // of scheme needs; native child windows would not be reached by an update of the root alone.
    update();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
    Q_EMIT colorSchemeChanged(m_scheme);
}

ThemedRoot* ThemedRoot::enclosing(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* root = qobject_cast<const ThemedRoot*>(w))
            return const_cast<ThemedRoot*>(root);
    }
    return nullptr;
}

const Palette& ThemedRoot::paletteFor(ColorScheme scheme)
{
    return scheme == ColorScheme::Light ? Palette::light() : Palette::dark();
}
