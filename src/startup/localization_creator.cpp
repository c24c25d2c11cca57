/*
 * Turns a folder of episode scripts into tab-separated sheets. LocalizeStory takes the sorted
 * scripts one by one; each is read, split into lines, run through the frame passes for its texts,
 * merged by BuildSheet with the sheet already on disk, and written back whole. One OrderedTextSet
 * of clothes names travels by reference through every episode, which is why its sheet comes last.
 * Collecting works on the static data of FrameFormerService, so two collections must not overlap.
 * Failures return as values and stop the run at the first one.
 */
#include "startup/localization_creator.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "platform/debug_log.h"
#include "startup/tsv_format.h"
#include "story/frame_former_service.h"
#include "story/macros.h"
#include "story/tokenization_service.h"

namespace lumen {
namespace fs = std::filesystem;

namespace {

// Taken from the array itself, so the heading loop and the padding of rows in BuildSheet cannot
// disagree about the number of languages.
constexpr size_t kLanguageCount = std::size(LocalizationCreator::kSheetLanguages);

// Natural order: runs of digits compare by value, everything else byte by byte.
bool NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        bool da = a[i] >= '0' && a[i] <= '9';
        bool db = b[j] >= '0' && b[j] <= '9';
        if (da && db) {
            size_t ie = i, je = j;
            while (ie < a.size() && a[ie] >= '0' && a[ie] <= '9') ++ie;
            while (je < b.size() && b[je] >= '0' && b[je] <= '9') ++je;
            std::string_view na(a.data() + i, ie - i), nb(b.data() + j, je - j);
            while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
            // With leading zeros gone, the longer run is the larger number, so nothing is
            // converted and long runs cannot overflow: "ep9" against "ep12" is one digit against
            // two, and "ep9" comes first.
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ie;
            j = je;
            continue;
        }
        // The casts make bytes above 127, such as those of UTF-8 Cyrillic, sort after ASCII
        // whether or not the platform's char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // At least one name is used up here, so the one with nothing left comes first. Names that
    // differ only in zero padding have both run out; the plain comparison then separates them,
    // putting "E01" before "E1", so that two different names never count as equal.
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;
}

Result<std::string> ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failure{"lumen-loc: cannot read " + path.string()};
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // Tests the input stream only: inserting an empty file sets the fail bit on buffer, not on in,
    // so an empty file gives an empty string and no error.
    if (in.bad()) return Failure{"lumen-loc: cannot read " + path.string()};
    return buffer.str();
}

// Replaces the file through a temporary file in the same folder, so a failed run never
// leaves half a sheet behind.
Status WriteWholeFile(const fs::path& path, std::string_view text) {
    fs::path temp = path;
    temp += ".tmp";
    {
        // The inner block closes the stream before the rename, since some platforms refuse to
        // rename an open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return Failure{"lumen-loc: cannot write " + temp.string()};
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Pushes buffered bytes out now, so that a full disk shows in the test below and not after
        // the old sheet has been replaced.
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return Failure{"lumen-loc: cannot write " + temp.string()};
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return Failure{"lumen-loc: cannot replace " + path.string()};
    }
    return Ok{};
}

// Yields one more line than there are line feeds: "a\nb\n" gives "a", "b" and an empty line, and
// an empty text gives one empty line. A '\r' before the line feed stays in the line.
std::vector<std::string> SplitScriptLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}

}  // namespace

bool OrderedTextSet::Add(const std::string& text) {
    // The set decides whether the text is new; the vector alone carries the order. Both must grow
    // together, or Contains and Items would disagree.
    if (!seen_.insert(text).second) return false;
    items_.push_back(text);
    return true;
}

std::vector<fs::path> LocalizationCreator::EpisodeFiles(const fs::path& textFolder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty list. The increment sets ec anew,
    // so an entry whose type cannot be read is skipped without ending the walk.
    for (fs::directory_iterator it(textFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".ink") files.push_back(it->path());
    }
    // Directory iteration has no specified order, so the sort alone fixes the order of the updates
    // and of the clothes names.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return NaturalLess(a.filename().string(), b.filename().string());
    });
    return files;
}

Result<std::vector<SheetUpdate>> LocalizationCreator::LocalizeStory(const fs::path& textFolder) {
    std::error_code ec;
    // Checked here because EpisodeFiles reports a missing folder as an empty list, which would
    // look like a story without episodes.
    if (!fs::is_directory(textFolder, ec)) return Failure{"lumen-loc: no such folder " + textFolder.string()};
    std::vector<SheetUpdate> updates;
    OrderedTextSet wardrobeSet;
    for (const fs::path& file : EpisodeFiles(textFolder)) {
        Result<SheetUpdate> update = LocalizeEpisode(file, wardrobeSet);
        if (!update) return Failure{update.error()};
        updates.push_back(*update);
    }
    // Must follow the loop, which fills the set. It runs even when no episode unlocks clothes, so
    // the result holds one update more than there are scripts.
    Result<SheetUpdate> wardrobe = CreateLocalizationFile(textFolder / "wardrobe.tsv", wardrobeSet);
    if (!wardrobe) return Failure{wardrobe.error()};
    updates.push_back(*wardrobe);
    return updates;
}

Result<SheetUpdate> LocalizationCreator::LocalizeEpisode(const fs::path& path, OrderedTextSet& wardrobeSet) {
    Result<std::string> script = ReadWholeFile(path);
    if (!script) return Failure{script.error()};
    OrderedTextSet texts = CollectTexts(SplitScriptLines(*script), wardrobeSet);
    return CreateLocalizationFile(SheetPathFor(path), texts);
}

OrderedTextSet LocalizationCreator::CollectTexts(const std::vector<std::string>& lines, OrderedTextSet& wardrobeSet) {
    // Episode set-up as the loader does it: a clean frame state, the tokenizer, every pass.
    FrameFormerService::CleanAllData();
    TokenizationService tokenizer;
    FrameFormerService former;
    // The former is handed nothing from the tokenizer, so the order of these calls is what links
    // them: lines, tokens, frames, then passes. The result is read from the static frames list.
    tokenizer.strings = lines;
    tokenizer.Tokenization();
    former.ConstructFrames();
    former.RunPasses();

    OrderedTextSet texts;
    auto add = [&texts](const std::string& text) {
        if (!text.empty()) texts.Add(text);
    };
    for (const auto& frame : FrameFormerService::frames) {
        add(frame->actor);
        add(frame->line);
        if (frame->sfvm.addInfo != "None") add(frame->sfvm.addInfo);
        for (const auto& choice : frame->choices) {
            add(choice->choiceText);
            add(choice->character);
        }
        for (const auto& macro : frame->macroses) {
            // The cast gives null for other kinds of macro, which are passed over. These names go
            // to the story-wide set and not to this episode's texts.
            if (auto* clothes = dynamic_cast<const OpenClothesMacros*>(macro.get())) {
                if (!clothes->showName.empty()) wardrobeSet.Add(clothes->showName);
            }
        }
    }
    // The collected texts are copies, so they outlive the frames; clearing leaves nothing of this
    // script for the next user of the shared state.
    FrameFormerService::CleanAllData();
    return texts;
}

// Merges by exact key: old rows come first in their old order, then a row for each text without
// one. A sheet holding "A" merged with the texts "A" and "B" reports one row kept and one added.
// Rows whose text has left the scripts stay, with their translations.
std::string LocalizationCreator::BuildSheet(std::string_view existing, const OrderedTextSet& data, size_t* rowsKept,
                                            size_t* rowsAdded) {
    struct Row {
        std::string key;
        std::vector<std::string> values;
    };
    std::vector<Row> rows;
    // Maps a key to its index in rows; indexes stay valid because rows are only appended or
    // overwritten in place, never erased.
    std::unordered_map<std::string, size_t> rowOfKey;

    std::vector<std::string> lines = TsvFormat::SplitLines(existing);
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    // Columns past the five languages (a translator's notes, another language) stay with
    // their headings.
    std::vector<std::string> extraColumns;
    size_t columns = kLanguageCount;
    if (!lines.empty()) {
        const std::vector<std::string> header = TsvFormat::SplitCells(lines[0]);
        // The key column is not counted. A header of three cells gives width 2 and columns 5, so
        // rows are padded; one of eight cells gives 7 for both, and its last two headings are
        // carried over. Columns are matched by position, not by heading.
        size_t width = header.size() - 1;
        columns = std::max(width, kLanguageCount);
        for (size_t c = kLanguageCount + 1; c < header.size(); ++c) extraColumns.push_back(header[c]);
        for (size_t l = 1; l < lines.size(); ++l) {
            if (TsvFormat::TrimCell(lines[l]).empty()) continue;  // blank line, no row
            std::vector<std::string> cells = TsvFormat::SplitCells(lines[l]);
            Row row;
            row.key = cells[0];
            bool blank = TsvFormat::TrimCell(row.key).empty();
            for (size_t c = 1; c <= columns; ++c) {
                // Each row ends up with exactly as many values as there are columns: short rows
                // are filled with empty cells, and cells beyond the header's width are dropped.
                row.values.push_back(c < cells.size() && c <= width ? cells[c] : std::string());
                blank = blank && TsvFormat::TrimCell(row.values.back()).empty();
            }
            // Cells past the header's columns are not kept; a row left with nothing in it would
            // be written as a blank line, which the next run reads as no row.
            if (blank) continue;
            auto found = rowOfKey.find(row.key);
            if (found != rowOfKey.end()) {
                // For a repeated key the later row wins but takes the earlier one's place, so it
                // counts once in rowsKept.
                rows[found->second] = std::move(row);
            } else {
                // The key is copied into the map before the row is moved away, and rows.size() is
                // read before the append, so it is the index the row is about to get.
                rowOfKey.emplace(row.key, rows.size());
                rows.push_back(std::move(row));
            }
        }
    }
    size_t kept = rows.size();
    for (const std::string& text : data.Items()) {
        // A blank key can never be looked up (the reader trims keys), and its row would read
        // back as a blank line.
        if (TsvFormat::TrimCell(text).empty() || rowOfKey.count(text)) continue;
        rowOfKey.emplace(text, rows.size());
        rows.push_back(Row{text, std::vector<std::string>(columns)});
    }
    if (rowsKept) *rowsKept = kept;
    if (rowsAdded) *rowsAdded = rows.size() - kept;

    std::string out = "Key";
    for (std::string_view language : kSheetLanguages) {
        out += '\t';
        out += language;
    }
    for (const std::string& heading : extraColumns) {
        out += '\t';
        out += EscapeTsvField(heading);
    }
    out += '\n';
    for (const Row& row : rows) {
        out += EscapeTsvField(row.key);
        for (const std::string& value : row.values) {
            out += '\t';
            out += EscapeTsvField(value);
        }
        out += '\n';
    }
    return out;
}

Result<SheetUpdate> LocalizationCreator::CreateLocalizationFile(const fs::path& path, const OrderedTextSet& data) {
    fs::path sheetPath = SheetPathFor(path);
    std::string existing;
    std::error_code ec;
    if (fs::exists(sheetPath, ec)) {
        Result<std::string> text = ReadWholeFile(sheetPath);
        // Stops before anything is written: going on with an empty text would replace the existing
        // translations with blank cells.
        if (!text) return Failure{text.error()};
        existing = std::move(*text);
    }
    SheetUpdate update;
    update.path = sheetPath;
    std::string sheet = BuildSheet(existing, data, &update.rowsKept, &update.rowsAdded);
    Status written = WriteWholeFile(sheetPath, sheet);
    if (!written) return Failure{written.error()};
    DebugLog::Info("Localization file created at: " + fs::absolute(sheetPath, ec).string());
    return update;
}

std::string LocalizationCreator::EscapeTsvField(std::string_view input) { return TsvFormat::EscapeField(input); }

fs::path LocalizationCreator::SheetPathFor(const fs::path& scriptPath) {
    fs::path sheet = scriptPath;
    // Other extensions pass through unchanged, so CreateLocalizationFile can apply this to
    // "wardrobe.tsv" or to an already converted path.
    if (sheet.extension() == ".ink") sheet.replace_extension(".tsv");
    return sheet;
}

}  // namespace lumen
