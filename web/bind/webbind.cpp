// SPDX-License-Identifier: GPL-3.0-or-later
// The browser edition's binding: WebBench's methods for JavaScript, strings
// in and strings out (JSON texts, web/api/webbench.h), so that the page holds
// no rule of the bench and this layer none either.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <utility>
#include <vector>

#include "web/api/webbench.h"

namespace {

// Where the build embeds the coefficient files (web/bind/CMakeLists.txt).
constexpr const char* kCoefficientDir = "/estlab";

class PageBench {
public:
    // The chart's values reach the page as floats, not as number text.
    PageBench() : bench_(kCoefficientDir) { bench_.setChartValuesApart(true); }
    std::string start(const std::string& request) { return bench_.start(request); }
    std::string act(const std::string& request) { return bench_.act(request); }
    std::string drawCoverage(const std::string& request) { return bench_.drawCoverage(request); }
    std::string coverageKey(const std::string& request) { return bench_.coverageKey(request); }
    std::string saveJournal() const { return bench_.saveJournal(); }
    std::string openJournal(const std::string& request) { return bench_.openJournal(request); }
    std::string report() const { return bench_.report(); }
    std::string chartCsv(const std::string& request) const { return bench_.chartCsv(request); }
    std::string about() const { return bench_.about(); }
    std::string restoreJournal(const std::string& request) { return bench_.restoreJournal(request); }
    // The values of the chart the last answer drew, as a Float32Array of
    // their own (copied out of the module's memory), or null.
    emscripten::val takeChartValues() {
        const std::vector<float> values = bench_.takeChartValues();
        if (values.empty()) return emscripten::val::null();
        return emscripten::val::global("Float32Array")
            .new_(emscripten::val(emscripten::typed_memory_view(values.size(), values.data())));
    }
    static std::string layout() { return estlab::WebBench::layout(); }
    static std::string scale(const std::string& request) { return estlab::WebBench::scale(request); }
    // `progress(pass, passes)` is asked before each pass of a study: true to
    // go on. The page's worker posts it to the page (a study cannot be
    // reached while it runs; «Остановить» rebuilds the bench instead).
    void setStudyProgress(emscripten::val progress) {
        bench_.setStudyProgress([progress = std::move(progress)](int pass, int passes) {
            return progress(pass, passes).as<bool>();
        });
    }

private:
    estlab::WebBench bench_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(estlab) {
    emscripten::class_<PageBench>("WebBench")
        .constructor<>()
        .function("start", &PageBench::start)
        .function("act", &PageBench::act)
        .function("drawCoverage", &PageBench::drawCoverage)
        .function("coverageKey", &PageBench::coverageKey)
        .function("saveJournal", &PageBench::saveJournal)
        .function("openJournal", &PageBench::openJournal)
        .function("setStudyProgress", &PageBench::setStudyProgress)
        .function("report", &PageBench::report)
        .function("chartCsv", &PageBench::chartCsv)
        .function("about", &PageBench::about)
        .function("restoreJournal", &PageBench::restoreJournal)
        .function("takeChartValues", &PageBench::takeChartValues)
        .class_function("layout", &PageBench::layout)
        .class_function("scale", &PageBench::scale);
}
