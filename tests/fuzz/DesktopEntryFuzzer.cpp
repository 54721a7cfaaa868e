// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop entry reader: any file is either no entry or one whose name, icon and started
// program read without fault; the Exec word splitter takes the raw input too.

#include "QuietQtMessages.h"

#include "platform/workspace/DesktopEntry.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    DesktopEntry::programOfExec(QString::fromUtf8(text));
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(text);
    if (!entry)
        return 0;
    for (const char* locale : {"de", "zh-Hans", "C"})
        entry->name(DesktopEntry::localeKeys(QLocale(QLatin1String(locale))));
    const AppIcon icon = entry->icon();
    if (icon.kind == AppIcon::Kind::FilePath && !icon.value.startsWith(QLatin1Char('/')))
        std::abort(); // a relative icon taken for a file
    DesktopEntry::programOfExec(entry->exec());
    return 0;
}
