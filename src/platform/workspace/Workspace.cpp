// SPDX-License-Identifier: GPL-3.0-or-later
#include "Workspace.h"

#include "EmptyWorkspace.h"

#include <QFileInfo>

namespace {

std::shared_ptr<Workspace>& sharedSlot()
{
    static std::shared_ptr<Workspace> slot;
    return slot;
}

} // namespace

std::shared_ptr<Workspace> Workspace::shared()
{
    // Until the program installs one, an empty workspace: no installed or running applications.
    if (!sharedSlot())
        sharedSlot() = std::make_shared<EmptyWorkspace>();
    return sharedSlot();
}

void Workspace::installShared(std::shared_ptr<Workspace> workspace)
{
    sharedSlot() = std::move(workspace);
}

QString Workspace::nameOfUnknownEntry(const QString& path)
{
    const QFileInfo info(path);
    return info.suffix() == QLatin1String("desktop") ? info.completeBaseName() : info.fileName();
}
