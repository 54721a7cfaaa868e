// SPDX-License-Identifier: GPL-3.0-or-later
// The localization table parser: any text gives a table whose keys are non-empty single lines.

#include "QuietQtMessages.h"

#include "settings/L10nTables.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QHash<QString, QString> table = L10nTables::parse(text);
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.key().isEmpty() || it.key().contains(QLatin1Char('\n')) ||
            it.value().contains(QLatin1Char('\n')) || it.key().contains(QLatin1Char('=')))
            std::abort();
    }
    return 0;
}
