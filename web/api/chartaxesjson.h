// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A chart's axes as JSON (core/chartaxis.h), so that the page labels its
// chart as the desktop does: the vertical axis's span, ticks and label
// texts, the horizontal axis's span, label step, whether it has a line at
// every half step, and the spacings of its labels to choose from for the
// plot's width.

#include <string>

#include "core/chartaxis.h"
#include "core/chartcontent.h"

namespace estlab {

// Appends {"x":{"lo","hi","step","minor","spacings"},"y":{"lo","hi","ticks","labels"}}.
void AppendChartAxesJson(std::string& out, const ChartContent& content);

// Appends {"x":{"lo","hi","ticks","labels"},"y":{…}}: a zoomed chart's
// axes (core/chartaxis.h ZoomedChartOf).
void AppendZoomedChartJson(std::string& out, const ZoomedChart& zoomed);

}  // namespace estlab
