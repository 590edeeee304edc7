// Loading a 1 MB Lua table file from the bundle (read, decipher, 7z, compile, run),
// against the floor of the same work done by `openssl enc -d` and `7z x` in the same run.
#include "Program.h"
#include "RatioReporter.h"
#include "data/DataCipher.h"
#include "data/ScriptFileLoader.h"
#include "io/ByteArrayInputStream.h"
#include "io/detail/Roots.h"
#include "lang/Assert.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "util/Base16.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int run(const std::vector<std::string>& args) {
    return program::run(args);
}

// Gives openssl the key in the form its -K option reads, as hex digits. The string is built from
// the byte range, so a zero byte in the key does not cut it short.
std::string hexOf(const std::vector<uint8_t>& bytes) {
    return util::Base16::encode(std::string(bytes.begin(), bytes.end()));
}

/// About 1 MB of block definitions in groups of a thousand, as Lua table text.
std::string tableText() {
    // The size is tested before an entry is added, so the text ends just past 1 MiB (1 << 20
    // bytes) with its last entry whole.
    std::string text;
    char line[160];
    for (int i = 0; text.size() < (1u << 20); ++i) {
        // A group's closing brace is written when the next one opens: i = 0 adds "group0 = {"
        // alone, i = 2000 adds "}" and then "group2 = {". The last group is closed by the return
        // below.
        if (i % 1000 == 0)
            text += (i ? "}\n" : "") + std::string("group") + std::to_string(i / 1000) + " = {\n";
        // For i = 100 this gives block100 with strength 3, x = 25.00, y = 50.00 and sprite wood_9.
        std::snprintf(line, sizeof(line),
                      "    {definition = \"block%d\", strength = %d, x = %.2f, y = %.2f, "
                      "sprite = \"wood_%d\"},\n",
                      i, i % 97, i * 0.25, i * 0.5, i % 13);
        text += line;
    }
    return text + "}\n";
}

/// The bundle folder with one data file made as the game ships them, kept for the run.
class Fixture {
public:
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "bundle_bench_XXXXXX").string();
        // mkdtemp creates the folder and overwrites the X's in place, so the pattern holds the
        // real path afterwards.
        LANG_ASSERT(mkdtemp(pattern.data()));
        m_dir = pattern;
        fs::create_directories(m_dir / "bundle");
        // The temporary stream is closed at the end of the statement, so the whole text is on disk
        // before 7-Zip reads it.
        std::ofstream(m_dir / "table.lua") << tableText();
        m_sevenZip = program::sevenZip();
        LANG_ASSERT(!m_sevenZip.empty());
        LANG_ASSERT(run({m_sevenZip, "a", "-t7z", "-bd", "-spd", "--", archive(),
                         (m_dir / "table.lua").string()}) == 0);
        std::ifstream in(archive(), std::ios::binary);
        // Stream buffer iterators take the raw bytes without skipping whitespace. The extra
        // parentheses keep the line from being parsed as a function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        std::vector<uint8_t> cipher;
        LANG_ASSERT(encrypt(getStaticKey(), bytes, cipher));
        std::ofstream(bundleFile(), std::ios::binary)
            .write(reinterpret_cast<const char*>(cipher.data()),
                   static_cast<std::streamsize>(cipher.size()));
        io::detail::setBundlePath((m_dir / "bundle").string());
    }
    // Puts the process-wide bundle path back before the folder goes. With the error code, a failed
    // removal does not throw out of the destructor.
    ~Fixture() {
        io::detail::setBundlePath(".");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    std::string archive() const { return (m_dir / "table.7z").string(); }
    // Shares its file name with the plain text one folder up, but holds the enciphered archive.
    std::string bundleFile() const { return (m_dir / "bundle" / "table.lua").string(); }
    std::string scratch(const char* name) const { return (m_dir / name).string(); }
    const std::string& sevenZipProgram() const { return m_sevenZip; }

private:
    fs::path m_dir;
    std::string m_sevenZip;
};

// Built on the first call, so a run of the text-only benchmark alone packs nothing. The folder is
// removed at program exit.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_LoadTableFromBundle(benchmark::State& state) {
    // Called ahead of the loop so that packing is not timed and the bundle path is set before the
    // first load.
    fixture();
    lua::LuaState lua;
    lua::LuaObject host(&lua);
    lua::LuaTable blockTable(&lua);
    lua::LuaTable blockEditorTable(&lua);
    ScriptFileLoader loader(host, blockTable, blockEditorTable,
                            [](const std::string& name) { return name; });
    for (auto _ : state) {
        loader.loadLuaFile("table.lua", "loaded", false, false);
        LANG_ASSERT(host.isTable("loaded"));
        // Without this, the next iteration's check could pass on the table left by this one.
        host.remove("loaded");
    }
}
BENCHMARK(BM_LoadTableFromBundle)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Lua share of the load alone: the same text compiled and run from memory.
void BM_RunTableTextOnly(benchmark::State& state) {
    const std::string text = tableText();
    lua::LuaState lua;
    for (auto _ : state) {
        lua::LuaTable table(&lua);
        // Reading uses the stream up, so every iteration starts a new one over the same text.
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        table.read(in);
    }
}
BENCHMARK(BM_RunTableTextOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time includes starting two processes and writing the deciphered archive to a scratch file,
// which the next iteration overwrites.
void BM_OpensslAnd7zFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    const std::string key = hexOf(getStaticKey());
    const std::string opened = f.scratch("opened.7z");
    for (auto _ : state) {
        // Both -K and -iv are hex: 32 digits make the 16-byte block that CBC starts from.
        LANG_ASSERT(run({"openssl", "enc", "-d", "-aes-256-cbc", "-K", key, "-iv",
                         std::string(32, '0'), "-in", f.bundleFile(), "-out", opened}) == 0);
        // With -so the extracted text goes to standard output, so no file is left that a later
        // extraction would ask to overwrite.
        LANG_ASSERT(run({f.sevenZipProgram(), "x", "-bd", "-so", opened}) == 0);
    }
}
// The work happens in child processes, whose CPU time is not this process's own, so wall time is
// the fair measure here and for the benchmarks compared with it.
BENCHMARK(BM_OpensslAnd7zFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, [](const bench::RatioReporter& r) {
        const double ours = r.timeOf("BM_LoadTableFromBundle");
        const double lua = r.timeOf("BM_RunTableTextOnly");
        const double floor = r.timeOf("BM_OpensslAnd7zFloor");
        if (ours > 0 && floor > 0)
            std::printf("ratio load / (openssl + 7z) = %.2f\n", ours / floor);
        // The tools do not run the Lua text, so its time is added to the floor. With a load of 30
        // ms, a floor of 20 and Lua at 10, the first ratio is 1.50 and this one 1.00.
        if (ours > 0 && floor > 0 && lua > 0)
            std::printf("ratio load / (openssl + 7z + Lua text alone) = %.2f\n",
                        ours / (floor + lua));
    });
}
