/*
 * Supplies the panel's fixed texts for each source and a frozen sample state. The label from
 * rawValue() is also the key that fromRawValue() searches for, so changing a label changes what
 * can be read back.
 */
#include "boards/keywords/IdeasRecords.h"

namespace IdeaToolText {

std::string rawValue(IdeaTool tool) {
    switch (tool) {
    case IdeaTool::hints: return "Autocomplete";
    case IdeaTool::suggest: return "Suggestions";
    case IdeaTool::top: return "Most searched";
    case IdeaTool::rivals: return "Competitors";
    }
    return {};
}

std::optional<IdeaTool> fromRawValue(const std::string& text) {
    // Comparing against rawValue() keeps the labels in one place; a new source must also join kAll
    // to be found here.
    for (IdeaTool tool : kAll)
        if (rawValue(tool) == text) return tool;
    return std::nullopt;
}

std::string found(IdeaTool tool, std::int64_t n) {
    const char* tail = "";
    switch (tool) {
    case IdeaTool::hints: tail = " phrases from Apple"; break;
    case IdeaTool::suggest: tail = " ideas from Apple Ads"; break;
    case IdeaTool::top: tail = " top searches"; break;
    case IdeaTool::rivals: tail = " from the top apps"; break;
    }
    return std::to_string(n) + tail;
}

}  // namespace IdeaToolText

IdeasPreview IdeasPreview::sample() {
    auto row = [](const char* term, std::optional<std::int64_t> pop) {
        IdeaRow r;
        r.term = term;
        r.pop = pop;
        return r;
    };
    IdeasPreview out;
    out.query = "permis moto";
    out.picked = {"code permis moto mobile"};
    out.rows = {row("code permis moto", 29), row("permis moto gratuit", 5), row("code permis moto mobile", std::nullopt),
                row("permis moto", 35),      row("examen permis moto 2026", 5), row("test permis moto", 5),
                row("etm permis moto", 5)};
    // These indexes follow the order of the list above: row 4 is an unmeasured 5, and the last two
    // are already tracked and cannot be picked.
    out.rows[4].measured = false;
    out.rows[5].tracked = true;
    out.rows[6].tracked = true;
    return out;
}
