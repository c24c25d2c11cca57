/*
 * Clears a folder that an earlier run made, writes files below it and records the size of each by
 * relative path. Prepare comes first, because it leaves the marker that lets a later run clear the
 * folder; Finish comes last and turns that marker into the manifest. Pictures and copied trees
 * both end in the byte version of Write, where sizes are recorded. Failed writes are kept as
 * messages so the other jobs go on, and one mutex guards both the messages and the sizes.
 */
#include "demo-content/content_writer.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "demo-content/png_writer.h"

namespace lumen::demo {
namespace fs = std::filesystem;

namespace {

// Changes only A to Z, whatever the locale; other bytes, such as those of UTF-8 letters, pass
// through unchanged.
std::string LowerAscii(std::string text) {
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    }
    return text;
}

}  // namespace

ContentWriter::ContentWriter(fs::path root) : root_(std::move(root)) {}

// Takes the mutex itself, and std::mutex is not recursive, so a caller must not already hold it.
void ContentWriter::Fail(std::string message) {
    std::lock_guard lock(mutex_);
    errors_.push_back(std::move(message));
}

bool ContentWriter::Prepare(std::string& error) {
    std::error_code ec;
    if (fs::exists(root_, ec)) {
        if (!fs::is_directory(root_, ec)) {
            error = root_.string() + " exists and is not a folder";
            return false;
        }
        bool empty = fs::directory_iterator(root_, ec) == fs::directory_iterator();
        if (!empty && !fs::exists(root_ / kMarker, ec)) {
            error = "refusing to empty " + root_.string() +
                    ": it holds files that lumen-demo-content did not write (no " + kMarker + " in it)";
            return false;
        }
        // Removes the contents but keeps the root itself. The old marker goes with them, which is
        // why it is written again below.
        for (const auto& entry : fs::directory_iterator(root_, ec)) {
            fs::remove_all(entry.path(), ec);
            if (ec) {
                error = "cannot remove " + entry.path().string() + ": " + ec.message();
                return false;
            }
        }
    }
    fs::create_directories(root_, ec);
    if (ec) {
        error = "cannot make " + root_.string() + ": " + ec.message();
        return false;
    }
    // Marked before anything else is written, so an interrupted run can be cleared by the next.
    std::ofstream(root_ / kMarker) << "incomplete\n";
    return true;
}

void ContentWriter::Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
    fs::path target = root_ / fs::path(relative);
    std::error_code ec;
    // The result is not looked at here: without its folder the file cannot open, and the stream
    // check below reports that.
    fs::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a late failure such as a full disk still reaches the check.
    out.close();
    if (!out) {
        Fail("cannot write " + target.string());
        return;
    }
    // Only the table is locked, so threads write their files in parallel. A second write to one
    // path replaces its size instead of adding to it.
    std::lock_guard lock(mutex_);
    files_[relative] = bytes.size();
}

void ContentWriter::Write(const std::string& relative, const std::string& text) {
    Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

void ContentWriter::WritePicture(const PictureSpec& picture) {
    // Any value other than 2 draws at the plain size. With 2, a 512 x 512 picture is drawn at 1024
    // x 1024 and then halved, which smooths its edges.
    const int scale = picture.supersample == 2 ? 2 : 1;
    Canvas canvas(picture.width * scale, picture.height * scale);
    picture.draw(canvas);
    if (scale == 2) canvas = canvas.Half();
    auto save = [&](const Canvas& c, const std::string& name) {
        std::string error;
        auto png = PngWriter::Encode(c.ToRgba8(), c.Width(), c.Height(), &error);
        if (png.empty()) {
            Fail(name + ": " + error);
            return;
        }
        Write(name, png);
    };
    if (picture.twoSizes) {
        // The suffixes are fixed labels, not measured from the canvas.
        save(canvas, picture.path + "_d1024.png");
        save(canvas.Half(), picture.path + "_d512.png");
    } else {
        save(canvas, picture.path + ".png");
    }
}

void ContentWriter::CopyTree(const fs::path& source, const std::string& destination, bool lowerCase) {
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        Fail("no source folder " + source.string());
        return;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(source, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file() && it->path().filename() != "README.md") files.push_back(it->path());
    }
    if (ec) Fail("cannot list " + source.string() + ": " + ec.message());
    // Directory order is unspecified, so sorting keeps the order of writes and messages the same
    // from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string relative = fs::relative(file, source).generic_string();
        if (lowerCase) relative = LowerAscii(relative);
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Tests the input stream, not `bytes`: an empty file sets the fail bit only on `bytes`,
        // and is still copied as an empty file.
        if (!in) {
            Fail("cannot read " + file.string());
            continue;
        }
        Write(destination.empty() ? relative : destination + "/" + relative, bytes.str());
    }
}

bool ContentWriter::Finish() {
    std::ostringstream manifest;
    {
        std::lock_guard lock(mutex_);
        // Leaves the marker saying "incomplete", which is still enough for the next Prepare to
        // clear the folder.
        if (!errors_.empty()) return false;
        manifest << "# Written by lumen-demo-content: bytes and path of every file.\n";
        for (const auto& [path, size] : files_) manifest << size << ' ' << path << '\n';
    }
    std::ofstream out(root_ / kMarker, std::ios::binary | std::ios::trunc);
    out << manifest.str();
    out.close();
    return bool(out);
}

uint64_t ContentWriter::TotalBytes() const {
    std::lock_guard lock(mutex_);
    uint64_t total = 0;
    for (const auto& [path, size] : files_) total += size;
    return total;
}

std::map<std::string, uint64_t> ContentWriter::BytesByFolder(int depth) const {
    std::lock_guard lock(mutex_);
    std::map<std::string, uint64_t> out;
    for (const auto& [path, size] : files_) {
        // The first `depth` folders of the path; a file higher up counts for its own folder.
        std::string folder;
        size_t start = 0;
        // With depth 2, "a/b/c.png" counts for "a/b", "a/x.png" for "a" and "x.png" for ".".
        for (int i = 0; i < depth; ++i) {
            size_t slash = path.find('/', start);
            if (slash == std::string::npos) break;
            folder = path.substr(0, slash);
            start = slash + 1;
        }
        out[folder.empty() ? "." : folder] += size;
    }
    return out;
}

}  // namespace lumen::demo
