// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application-wide looks and presence the settings steer: the appearance (dark, light or
// following the desktop) and the activation policy (a regular application whose windows show in
// the task bar, or an accessory one with tool windows only). The views install the real
// implementation at start-up; RecordingApplicationServices stands in wherever no display is
// involved.

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ApplicationServices {
public:
    enum class Appearance { followSystem, dark, light };
    enum class ActivationPolicy { regular, accessory };

    virtual ~ApplicationServices() = default;
    virtual void setAppearance(Appearance appearance) = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;

    // The program installs its services once, before the settings store is first used.
    static void install(std::shared_ptr<ApplicationServices> services);
    // The installed services; a RecordingApplicationServices until something is installed, so a
    // program without a display (tools, tests) only remembers what it was asked.
    static ApplicationServices& installed();
};

// Remembers every request in order, as texts such as "appearance dark" and
// "activationPolicy accessory".
class RecordingApplicationServices final : public ApplicationServices {
public:
    void setAppearance(Appearance appearance) override;
    void setActivationPolicy(ActivationPolicy policy) override;

    const QStringList& calls() const { return m_calls; }
    std::optional<Appearance> appearance() const { return m_appearance; }
    std::optional<ActivationPolicy> activationPolicy() const { return m_policy; }

    // Runs after each request is recorded, so a test can look at the state around it.
    std::function<void()> onCall;

private:
    void record(const QString& call);

    QStringList m_calls;
    std::optional<Appearance> m_appearance;
    std::optional<ActivationPolicy> m_policy;
};
