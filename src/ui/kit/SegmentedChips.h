// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A segmented picker over any item type that compares for equality: one chip per item, in order,
// titled by `title`. A click calls `onSelect` with the chip's item, also for the chip already
// selected; the owner stores the choice and calls setSelection with it.

#include "SegmentedChipsBase.h"

#include <algorithm>
#include <functional>
#include <vector>

template <typename Item> class SegmentedChips final : public SegmentedChipsBase {
public:
    SegmentedChips(std::vector<Item> items, std::function<QString(const Item&)> title, Item selection,
                   std::function<void(const Item&)> onSelect, QWidget* parent = nullptr)
        : SegmentedChipsBase(parent), m_items(std::move(items)), m_onSelect(std::move(onSelect))
    {
        QStringList titles;
        for (const Item& item : m_items)
            titles.append(title(item));
        setTitles(titles);
        setSelection(selection);
    }

    void setSelection(const Item& selection)
    {
        const auto found = std::find(m_items.begin(), m_items.end(), selection);
        setSelectedIndex(found == m_items.end() ? -1 : int(found - m_items.begin()));
    }

protected:
    void chipClicked(int index) override
    {
        if (m_onSelect)
            m_onSelect(m_items[std::size_t(index)]);
    }

private:
    std::vector<Item> m_items;
    std::function<void(const Item&)> m_onSelect;
};
