#include "wizard_rules.h"

#include <algorithm>
#include <cstring>

#include "folders.h"

// ---- Pages ----------------------------------------------------------------

namespace {

void Show(WizardPages& p, std::initializer_list<int> controls, bool visible)
{
    for (int c : controls) p.visible[c] = visible;
}

void Header(WizardPages& p, int title, int subtitle)
{
    p.titleSlot = title;
    p.subtitleSlot = subtitle;
}

// The install page in place of the header and the current page container.
void ShowInstallPage(WizardPages& p)
{
    Show(p, {1}, false);
    Show(p, {31, 30, 8}, true);
    Show(p, {6}, false);
}

void ShowWelcomePage(WizardPages& p)
{
    Show(p, {1}, false);
    Show(p, {26, 30}, true);
    Show(p, {5}, false);
}

}  // namespace

void WizardPagesStart(WizardPages& p, bool licence, bool readme)
{
    p = WizardPages{};
    p.licence = licence;
    p.readme = readme;
    Show(p, {26, 30, 6, 7}, true);
}

void WizardPageForward(WizardPages& p)
{
    p.page = static_cast<int8_t>(p.page + 1);
    switch (p.page) {
        case 2:
            Show(p, {26, 30}, false);
            Show(p, {1, 5}, true);
            if (p.licence) {
                Show(p, {12}, true);
                p.nextEnabled = p.accepted;
                Header(p, 18, 19);
            } else {
                p.page = 3;
                Show(p, {16}, true);
                Header(p, 22, 23);
            }
            break;
        case 3:
            Show(p, {12}, false);
            Show(p, {16}, true);
            Header(p, 22, 23);
            break;
        case 4:
            Show(p, {16}, false);
            if (p.readme) {
                Show(p, {10}, true);
                Header(p, 28, 29);
            } else {
                p.page = 5;
                ShowInstallPage(p);
            }
            break;
        case 5:
            Show(p, {10}, false);
            ShowInstallPage(p);
            break;
        default:
            p.page = 5;
            break;
    }
}

void WizardPageBack(WizardPages& p)
{
    p.page = static_cast<int8_t>(p.page - 1);
    switch (p.page) {
        case 1:
            Show(p, {12}, false);
            ShowWelcomePage(p);
            p.nextEnabled = true;
            break;
        case 2:
            Show(p, {16}, false);
            if (p.licence) {
                Show(p, {12}, true);
                Header(p, 18, 19);
            } else {
                p.page = 1;
                ShowWelcomePage(p);
            }
            break;
        case 3:
            Show(p, {10}, false);
            Show(p, {16}, true);
            Header(p, 22, 23);
            break;
        case 4:
            Show(p, {31, 30, 8}, false);
            Show(p, {6, 7, 1}, true);
            if (p.readme) {
                Show(p, {10}, true);
            } else {
                p.page = 3;
                Show(p, {16}, true);
                Header(p, 22, 23);
            }
            break;
        default:
            p.page = 1;
            break;
    }
}

// ---- Folder fields ----------------------------------------------------------

std::vector<std::string> PathComponents(const std::string& path)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t end = path.find('\\', i);
        if (end == std::string::npos) end = path.size();
        if (end > i) out.push_back(path.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

bool PathContainsComponents(const std::string& path, const std::string& part, bool allowEmpty)
{
    const auto want = PathComponents(part);
    if (want.empty()) return allowEmpty;
    const auto have = PathComponents(path);
    return std::search(have.begin(), have.end(), want.begin(), want.end()) != have.end();
}

bool PathEndsWithComponent(const std::string& path, const std::string& name)
{
    if (name.empty()) return true;
    const auto have = PathComponents(path);
    return !have.empty() && have.back() == name;
}

namespace {
std::string JoinFolder(const std::string& folder, const std::string& name) { return AddBackslash(folder) + name; }
}  // namespace

std::string InstallFolderRule(const std::string& field, const std::string& programFolderName)
{
    const std::string t = AddBackslash(field);
    if (!PathContainsComponents(t, programFolderName, false)) return t + programFolderName;
    return field;
}

std::string InstallFolderChangeRule(const std::string& chosen, const std::string& programFolderName)
{
    if (chosen.empty()) return "";
    if (PathEndsWithComponent(chosen, programFolderName)) return chosen;
    return JoinFolder(chosen, programFolderName);
}

std::string StartMenuFolderRule(const std::string& field, const std::string& proposal)
{
    if (field.empty()) return proposal;
    if (PathContainsComponents(field, proposal, true)) return field;
    return JoinFolder(field, proposal);
}

std::string StartMenuChangeRule(const std::string& chosen, const std::string& proposal)
{
    if (chosen.empty()) return "";
    const std::size_t cut = proposal.rfind('\\');
    const std::string last = cut == std::string::npos ? proposal : proposal.substr(cut + 1);
    if (PathEndsWithComponent(chosen, last)) return chosen;
    return JoinFolder(chosen, last);
}

// ---- Start-menu folders and the tree ----------------------------------------

int ListContains(const std::string& text, const std::vector<std::string>& list)
{
    return std::find(list.begin(), list.end(), text) != list.end() ? 1 : 0;
}

int ScanFolders(const std::string& folder, std::vector<std::string>& list, const std::string& base, FolderLister lister,
                void* context, int depth)
{
    if (depth >= kMaxScanDepth) return 0;
    const std::string f = AddBackslash(folder);
    for (const std::string& name : lister(context, f)) {
        if (name.empty() || name == "." || name == "..") continue;
        ScanFolders(f + name, list, base, lister, context, depth + 1);
        const std::string full = f + name;
        const std::string relative = full.compare(0, base.size(), base) == 0 ? full.substr(base.size()) : full;
        if (!ListContains(relative, list)) list.push_back(relative);
    }
    return 0;
}

namespace {

int CompareFolded(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

bool StartMenuOrder(const std::string& a, const std::string& b)
{
    const auto ca = PathComponents(a), cb = PathComponents(b);
    const std::size_t n = std::min(ca.size(), cb.size());
    for (std::size_t i = 0; i < n; ++i) {
        int c = CompareFolded(ca[i], cb[i]);
        if (c == 0 && ca[i] != cb[i]) c = ca[i] < cb[i] ? -1 : 1;
        if (c != 0) return c < 0;
    }
    return ca.size() < cb.size();
}

}  // namespace

void SortStartMenuFolders(std::vector<std::string>& list)
{
    std::stable_sort(list.begin(), list.end(), StartMenuOrder);
}

void CollectStartMenuFoldersFrom(const std::string& userMenu, const std::string& commonMenu,
                                 std::vector<std::string>& list, FolderLister lister, void* context)
{
    list.clear();
    if (!userMenu.empty()) ScanFolders(userMenu, list, userMenu, lister, context);
    if (!commonMenu.empty()) ScanFolders(commonMenu, list, commonMenu, lister, context);
    SortStartMenuFolders(list);
}

std::vector<TreeEntry> TreeEntriesOf(const std::vector<std::string>& list)
{
    std::vector<TreeEntry> out;
    for (const std::string& path : list) {
        TreeEntry e;
        const std::size_t cut = path.rfind('\\');
        e.text = cut == std::string::npos ? path : path.substr(cut + 1);
        e.level = static_cast<int>(std::count(path.begin(), path.end(), '\\'));
        out.push_back(e);
    }
    return out;
}

int FindTreeItemIn(const std::vector<TreeEntry>& items, const std::string& path)
{
    if (items.empty()) return -1;
    std::vector<std::string> parts;
    std::size_t i = 0;
    for (;;) {
        std::size_t end = path.find('\\', i);
        parts.push_back(path.substr(i, end == std::string::npos ? std::string::npos : end - i));
        if (end == std::string::npos) break;
        i = end + 1;
    }
    std::size_t k = 0;
    int d = 0, r = -1;
    for (std::size_t n = 0; n < items.size(); ++n) {
        const int l = items[n].level;
        if (l > d) continue;
        if (l < d) break;
        if (items[n].text == parts[k]) {
            r = static_cast<int>(n);
            ++k;
            ++d;
            if (k >= parts.size()) break;
        }
    }
    return r;
}

std::string TreePathOf(const std::vector<TreeEntry>& items, int index)
{
    if (index < 0 || index >= static_cast<int>(items.size())) return "";
    std::string t = items[static_cast<std::size_t>(index)].text;
    int l = items[static_cast<std::size_t>(index)].level;
    for (int i = index - 1; i >= 0 && l > 0; --i) {
        const TreeEntry& e = items[static_cast<std::size_t>(i)];
        if (e.level < l) {
            t = e.text + "\\" + t;
            l = e.level;
        }
    }
    return t;
}

// ---- Package images ----------------------------------------------------------

namespace {

uint32_t U32(const std::string& b, std::size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, std::size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
int32_t S32(const std::string& b, std::size_t at) { return static_cast<int32_t>(U32(b, at)); }

constexpr int64_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

bool KnownBitDepth(unsigned bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

int64_t RowBytes(int64_t width, unsigned bpp) { return (width * bpp + 31) / 32 * 4; }

// A bitmap header at start inside bytes whose pixel data must lie in
// [dataStart, end): the header's own checks. For icons the height counts the
// mask too (iconHeight set).
bool CheckInfoHeader(const std::string& b, std::size_t start, std::size_t end, std::size_t dataStart, bool icon)
{
    if (end < start + 4 || end > b.size()) return false;
    const uint32_t size = U32(b, start);
    int64_t width, height;
    unsigned bpp, compression = 0;
    uint32_t colorsUsed = 0;
    std::size_t paletteEntry = 4;
    if (size == 12 && !icon) {
        if (end < start + 12) return false;
        width = U16(b, start + 4);
        height = U16(b, start + 6);
        if (U16(b, start + 8) != 1) return false;
        bpp = U16(b, start + 10);
        paletteEntry = 3;
    } else if (size == 40 || (!icon && (size == 52 || size == 56 || size == 108 || size == 124))) {
        if (end < start + size) return false;
        width = S32(b, start + 4);
        const int32_t h = S32(b, start + 8);
        if (h == INT32_MIN) return false;
        height = h < 0 ? -int64_t(h) : h;
        if (icon && h < 0) return false;
        if (U16(b, start + 12) != 1) return false;
        bpp = U16(b, start + 14);
        compression = U32(b, start + 16);
        colorsUsed = U32(b, start + 32);
    } else {
        return false;
    }
    if (!KnownBitDepth(bpp)) return false;
    // 0 plain pixels, 3 bit fields (16 and 32 bits only); no run-length,
    // JPEG or PNG data inside a bitmap.
    if (compression != 0 && !(compression == 3 && (bpp == 16 || bpp == 32))) return false;
    if (icon) {
        if (height % 2 != 0) return false;
        height /= 2;
        if (width > 256 || height > 256) return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
    if (width * height > kMaxImagePixels) return false;

    int64_t palette = 0;
    if (bpp <= 8) {
        const int64_t most = int64_t(1) << bpp;
        if (colorsUsed > most) return false;
        palette = (colorsUsed ? colorsUsed : most) * static_cast<int64_t>(paletteEntry);
    } else {
        palette = int64_t(colorsUsed) * 4;
        if (colorsUsed > 256) return false;
    }
    int64_t masks = (compression == 3 && size == 40) ? 12 : 0;
    int64_t headerEnd = static_cast<int64_t>(start) + size + masks + palette;
    if (headerEnd > static_cast<int64_t>(end)) return false;
    int64_t pixels = RowBytes(width, bpp) * height;
    if (icon) pixels += RowBytes(width, 1) * height;  // the AND mask
    const int64_t data = icon ? headerEnd : static_cast<int64_t>(dataStart);
    if (data < headerEnd) return false;
    return data + pixels <= static_cast<int64_t>(end);
}

}  // namespace

bool CheckBitmapFile(const std::string& bytes)
{
    if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t offBits = U32(bytes, 10);
    if (offBits > bytes.size()) return false;
    return CheckInfoHeader(bytes, 14, bytes.size(), offBits, false);
}

bool CheckIconFile(const std::string& bytes)
{
    if (bytes.size() < 6 || U16(bytes, 0) != 0 || U16(bytes, 2) != 1) return false;
    const unsigned count = U16(bytes, 4);
    if (count == 0 || bytes.size() < 6 + 16 * std::size_t(count)) return false;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * std::size_t(i);
        const uint64_t size = U32(bytes, entry + 8), offset = U32(bytes, entry + 12);
        if (offset < 6 + 16 * uint64_t(count) || offset + size > bytes.size() || size < 40) return false;
        static const char kPng[] = "\x89PNG\r\n\x1a\n";
        if (bytes.compare(offset, 8, kPng, 8) == 0) {
            // A PNG image: its IHDR sizes must be sane; the data is left to
            // the system's decoder.
            if (size < 33 || bytes.compare(offset + 12, 4, "IHDR") != 0) return false;
            const auto be = [&](std::size_t at) {
                return uint32_t(static_cast<unsigned char>(bytes[at])) << 24 |
                       uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 16 |
                       uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 8 |
                       uint32_t(static_cast<unsigned char>(bytes[at + 3]));
            };
            const uint32_t w = be(offset + 16), h = be(offset + 20);
            if (w == 0 || h == 0 || w > 256 || h > 256) return false;
            continue;
        }
        if (!CheckInfoHeader(bytes, offset, offset + size, 0, true)) return false;
    }
    return true;
}
