// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small scenario for the program tests: two devices and two applications playing sines to the
// speakers (the default output).

#include <QFile>
#include <QString>

namespace ToneScenario {

inline constexpr const char* json = R"({
  "devices": [
    { "uid": "speakers", "name": "Speakers", "transport": "bltn", "sampleRate": 48000, "output": [2] },
    { "uid": "usb-dac", "name": "DAC", "transport": "usb ", "sampleRate": 48000, "output": [2] }
  ],
  "defaultOutput": "speakers",
  "processes": [
    { "pid": 100, "bundleID": "org.example.Tone", "executable": "/usr/bin/tone", "running": true,
      "signal": { "type": "sine", "frequency": 1000, "amplitude": 0.5 } },
    { "pid": 200, "bundleID": "org.example.Quiet", "executable": "/usr/bin/quiet", "running": true,
      "signal": { "type": "sine", "frequency": 440, "amplitude": 0.5 } }
  ]
})";

// Bytes of two seconds of stereo float audio at 48 kHz: enough for the taps to be built and heard.
inline constexpr qint64 twoSecondsOfAudio = 2 * 48000 * 2 * 4;

// Writes the scenario to `path`; false when it cannot.
inline bool writeTo(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(json) > 0;
}

} // namespace ToneScenario
