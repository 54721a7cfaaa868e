// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated audio system answers as every backend must.
#include "SimTestSupport.h"
#include "platform/conformance/BackendConformance.h"

namespace {

struct SimulatedBackend {
    static std::shared_ptr<coreaudio::Backend> make(std::string* why)
    {
        auto hw = std::make_shared<sim::SimulatedAudioHardware>();
        QString error;
        if (!hw->load(simtest::twoDeviceScenario(), &error)) {
            *why = error.toStdString();
            return nullptr;
        }
        return hw;
    }
};

} // namespace

namespace conformance {
INSTANTIATE_TYPED_TEST_SUITE_P(Simulated, BackendConformance, SimulatedBackend);
} // namespace conformance
