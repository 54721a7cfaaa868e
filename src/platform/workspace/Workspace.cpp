// SPDX-License-Identifier: GPL-3.0-or-later
#include "Workspace.h"

#include "platform/sim/SimulatedWorkspace.h"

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
        sharedSlot() = std::make_shared<sim::SimulatedWorkspace>();
    return sharedSlot();
}

void Workspace::installShared(std::shared_ptr<Workspace> workspace)
{
    sharedSlot() = std::move(workspace);
}
