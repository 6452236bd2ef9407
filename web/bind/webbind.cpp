// SPDX-License-Identifier: GPL-3.0-or-later
// The browser edition's binding: WebBench's and WebTeacher's methods for
// JavaScript, strings in and strings out (JSON texts, web/api/webbench.h,
// web/api/webteacher.h; files' bytes as Uint8Array), so that the page holds
// no rule of the bench and this layer none either.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <utility>
#include <vector>

#include "web/api/webbench.h"
#include "web/api/webteacher.h"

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
    std::string zoom(const std::string& request) const { return bench_.zoom(request); }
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

// Bytes from JavaScript (a Uint8Array) as they are: a journal's bytes need
// not be UTF-8, which a string would make them.
std::string bytesOf(const emscripten::val& array) {
    std::string bytes(array["length"].as<std::size_t>(), '\0');
    emscripten::val view(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<unsigned char*>(bytes.data())));
    view.call<void>("set", array);
    return bytes;
}

// Bytes for JavaScript: a Uint8Array of their own (a view into the module's
// memory would change under it).
emscripten::val arrayOf(const std::string& bytes) {
    emscripten::val view(
        emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
    return view.call<emscripten::val>("slice");
}

class PageTeacher {
public:
    PageTeacher() : teacher_(kCoefficientDir) {}
    std::string keys(const std::string& request) const { return teacher_.keys(request); }
    void addJournal(const std::string& name, const std::string& pathInDownload, const emscripten::val& bytes) {
        teacher_.addJournal(name, bytesOf(bytes), pathInDownload);
    }
    void setWorksheet(const std::string& name, const emscripten::val& bytes) {
        teacher_.setWorksheet(name, bytesOf(bytes));
    }
    emscripten::val markWorksheet() const { return arrayOf(teacher_.markWorksheet()); }
    void clearJournals() { teacher_.clearJournals(); }
    void setProfile(const std::string& name, const emscripten::val& bytes) { teacher_.setProfile(name, bytesOf(bytes)); }
    std::string defaultProfile() const { return estlab::WebTeacher::defaultProfile(); }
    std::string mark(const std::string& request) { return teacher_.mark(request); }
    emscripten::val markCsv() const { return arrayOf(teacher_.markCsv()); }

private:
    estlab::WebTeacher teacher_;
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
        .function("zoom", &PageBench::zoom)
        .function("about", &PageBench::about)
        .function("restoreJournal", &PageBench::restoreJournal)
        .function("takeChartValues", &PageBench::takeChartValues)
        .class_function("layout", &PageBench::layout)
        .class_function("scale", &PageBench::scale);
    emscripten::class_<PageTeacher>("WebTeacher")
        .constructor<>()
        .function("keys", &PageTeacher::keys)
        .function("addJournal", &PageTeacher::addJournal)
        .function("clearJournals", &PageTeacher::clearJournals)
        .function("setProfile", &PageTeacher::setProfile)
        .function("defaultProfile", &PageTeacher::defaultProfile)
        .function("mark", &PageTeacher::mark)
        .function("markCsv", &PageTeacher::markCsv)
        .function("setWorksheet", &PageTeacher::setWorksheet)
        .function("markWorksheet", &PageTeacher::markWorksheet);
}
