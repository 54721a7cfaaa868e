// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApplicationServices.h"

namespace {

std::shared_ptr<ApplicationServices>& installedServices()
{
    static std::shared_ptr<ApplicationServices> services = std::make_shared<RecordingApplicationServices>();
    return services;
}

QString appearanceName(ApplicationServices::Appearance appearance)
{
    switch (appearance) {
    case ApplicationServices::Appearance::followSystem:
        return QStringLiteral("followSystem");
    case ApplicationServices::Appearance::dark:
        return QStringLiteral("dark");
    case ApplicationServices::Appearance::light:
        return QStringLiteral("light");
    }
    // Empty for a value outside the enumerators.
    return {};
}

QString policyName(ApplicationServices::ActivationPolicy policy)
{
    switch (policy) {
    case ApplicationServices::ActivationPolicy::regular:
        return QStringLiteral("regular");
    case ApplicationServices::ActivationPolicy::accessory:
        return QStringLiteral("accessory");
    }
    return {};
}

} // namespace

void ApplicationServices::install(std::shared_ptr<ApplicationServices> services)
{
    // A null pointer is ignored, so installed() always has an object to dereference.
    if (services) {
        installedServices() = std::move(services);
    }
}

ApplicationServices& ApplicationServices::installed()
{
    return *installedServices();
}

void RecordingApplicationServices::setAppearance(Appearance appearance)
{
    // The state is stored before recording, so onCall already sees the new value.
    m_appearance = appearance;
    record(QStringLiteral("appearance ") + appearanceName(appearance));
}

void RecordingApplicationServices::setActivationPolicy(ActivationPolicy policy)
{
    m_policy = policy;
    record(QStringLiteral("activationPolicy ") + policyName(policy));
}

void RecordingApplicationServices::record(const QString& call)
{
    m_calls.append(call);
    // onCall is optional; an empty function is skipped.
    if (onCall) {
        onCall();
    }
}
