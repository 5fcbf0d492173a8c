// The module graph: what each module's CMake target links (written at
// configure time, in link order) against the graph ARCHITECTURE.md draws,
// the edges that must never be, and the modules each one's sources include.
//
// Nodes are the module folders; "engine-core" stands for the engine's core
// library alone (ARCHITECTURE.md's "engine (core)"), "engine" for any other
// part of it or all of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace architecturetest {
namespace {

namespace fs = std::filesystem;

using Deps = std::set<std::string>;

struct Graph {
    std::vector<std::string> order;  // link order
    std::map<std::string, Deps> deps;
};

const std::set<std::string> kSiblings{"battle", "movement", "hud", "login"};

std::string Trim(std::string s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A link library's node, or empty for a library that is not a module.
std::string NodeOfTarget(const std::string& target, const std::set<std::string>& modules) {
    if (target == "tb_engine_core") return "engine-core";
    if (target == "tb_engine" || target.rfind("tb_engine_", 0) == 0) return "engine";
    if (target.rfind("tb_", 0) != 0) return {};
    const std::string name = target.substr(3);
    return modules.count(name) ? name : std::string{};
}

std::string ModuleOf(const std::string& node) { return node == "engine-core" ? "engine" : node; }

Graph ReadTargets(const std::string& text) {
    Graph g;
    std::istringstream in(text);
    std::vector<std::pair<std::string, std::string>> lines;
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        lines.emplace_back(line.substr(0, colon), line.substr(colon + 1));
        g.order.push_back(line.substr(0, colon));
    }
    const std::set<std::string> modules(g.order.begin(), g.order.end());
    for (const auto& [module, libs] : lines) {
        Deps& d = g.deps[module];
        std::istringstream words(libs);
        for (std::string lib; words >> lib;) {
            const std::string node = NodeOfTarget(lib, modules);
            if (!node.empty() && ModuleOf(node) != module) d.insert(node);
        }
    }
    return g;
}

// The lines of the "Dependency graph" section's drawing: "name ──> a, b,
// engine (core)   (a remark)". A module with no line links no module.
std::map<std::string, Deps> ReadDrawing(const std::string& markdown) {
    std::map<std::string, Deps> drawn;
    const auto section = markdown.find("## Dependency graph");
    if (section == std::string::npos) return drawn;
    const auto open = markdown.find("```", section);
    const auto body = markdown.find('\n', open) + 1;
    const auto close = markdown.find("```", body);
    std::istringstream in(markdown.substr(body, close - body));
    for (std::string line; std::getline(in, line);) {
        const auto arrow = line.find('>');
        if (arrow == std::string::npos) continue;
        std::istringstream head(line.substr(0, arrow));
        std::string name;
        head >> name;
        std::string list = line.substr(arrow + 1);
        // A remark stands apart from the list by a run of spaces.
        const auto remark = list.find("  ", list.find_first_not_of(' '));
        if (remark != std::string::npos) list = list.substr(0, remark);
        Deps& d = drawn[name];
        std::istringstream items(list);
        for (std::string item; std::getline(items, item, ',');) {
            item = Trim(item);
            if (item == "engine (core)") item = "engine-core";
            if (!item.empty()) d.insert(item);
        }
    }
    return drawn;
}

std::string Join(const Deps& d) {
    std::string out;
    for (const std::string& s : d) out += (out.empty() ? "" : ", ") + s;
    return out.empty() ? "(nothing)" : out;
}

// The edges that must never be, one line each.
std::vector<std::string> ForbiddenEdges(const Graph& g) {
    std::vector<std::string> faults;
    auto rank = [&](const std::string& m) {
        return std::find(g.order.begin(), g.order.end(), m) - g.order.begin();
    };
    for (const auto& [module, deps] : g.deps) {
        for (const std::string& node : deps) {
            const std::string dep = ModuleOf(node);
            if (kSiblings.count(module) && kSiblings.count(dep)) {
                faults.push_back(module + " links its sibling " + dep);
            } else if (rank(dep) >= rank(module)) {
                faults.push_back(module + " links " + dep + ", which stands above it");
            }
            if (module == "engine") faults.push_back("the engine links game code: " + dep);
            if (module == "server" && node != "proto" && node != "rules" && node != "engine-core") {
                faults.push_back("the server links " + node + " (only proto, rules and the engine's core)");
            }
        }
    }
    return faults;
}

Graph Targets() {
    const std::string text = ReadText(TB_MODULE_GRAPH);
    EXPECT_FALSE(text.empty()) << TB_MODULE_GRAPH;
    return ReadTargets(text);
}

TEST(ModuleGraph, ArchitectureDrawsWhatTheTargetsLink) {
    const Graph g = Targets();
    const std::map<std::string, Deps> drawn = ReadDrawing(ReadText(fs::path(TB_SOURCE_DIR) / "ARCHITECTURE.md"));
    ASSERT_FALSE(drawn.empty()) << "no drawing found in ARCHITECTURE.md";
    for (const auto& [module, deps] : g.deps) {
        const auto it = drawn.find(module);
        const Deps shown = it == drawn.end() ? Deps{} : it->second;
        EXPECT_EQ(shown, deps) << module << ": drawn " << Join(shown) << ", the target links " << Join(deps);
    }
    for (const auto& [module, deps] : drawn) {
        EXPECT_TRUE(g.deps.count(module)) << "ARCHITECTURE.md draws " << module << ", which is no module target";
    }
}

TEST(ModuleGraph, NoSiblingLinksASiblingAndNothingLinksUp) {
    const Graph g = Targets();
    ASSERT_GT(g.order.size(), 10u);
    for (const std::string& fault : ForbiddenEdges(g)) ADD_FAILURE() << fault;
}

// The rules above, each broken once: every one of them is seen.
TEST(ModuleGraph, EachForbiddenEdgeIsCaught) {
    const std::string base = "proto:\nrules: tb_proto\nengine:\nframework: tb_engine\nnet: tb_engine_core\n"
                             "world: tb_engine\nhud: tb_world\nlogin: tb_world\napp: tb_login\nserver: tb_rules\n";
    struct Case {
        std::string extra;  // appended to one module's line
        std::string module;
        std::string fault;
    };
    for (const Case& c : std::vector<Case>{{"tb_hud", "login", "login links its sibling hud"},
                                           {"tb_app", "net", "net links app, which stands above it"},
                                           {"tb_proto", "engine", "the engine links game code: proto"},
                                           {"tb_engine", "server", "the server links engine"}}) {
        std::string text = base;
        const std::string key = c.module + ":";
        const auto at = text.find(key);
        text.insert(text.find('\n', at), " " + c.extra);
        const std::vector<std::string> faults = ForbiddenEdges(ReadTargets(text));
        EXPECT_NE(std::find_if(faults.begin(), faults.end(),
                               [&](const std::string& f) { return f.rfind(c.fault, 0) == 0; }),
                  faults.end())
            << c.fault;
    }
    EXPECT_TRUE(ForbiddenEdges(ReadTargets(base)).empty());
}

// A module whose sources include another module's headers links that module
// itself: a header reached only through what others link is an edge the
// graph does not show.
TEST(ModuleGraph, EveryModuleASourceIncludesIsLinked) {
    const Graph g = Targets();
    const std::set<std::string> modules(g.order.begin(), g.order.end());
    const std::regex include(R"re(^\s*#\s*include\s*"([a-z_]+)/([a-z_]*)[^"]*")re");
    const std::regex generated(R"re(^\s*#\s*include\s*"[a-z_]+\.pb\.h")re");
    for (const auto& [module, deps] : g.deps) {
        const fs::path folder = fs::path(TB_SOURCE_DIR) / module;
        std::set<std::string> missing;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                std::smatch m;
                std::string node;
                if (std::regex_search(line, m, include) && modules.count(m[1])) {
                    // The core links the engine's pure maths for all who link it
                    // (the server takes its boxes from there).
                    const bool core = m[1] == "engine" && (m[2] == "core" || m[2] == "math");
                    node = core ? "engine-core" : std::string(m[1]);
                } else if (std::regex_search(line, generated)) {
                    node = "proto";
                } else {
                    continue;
                }
                if (ModuleOf(node) == module) continue;
                const bool linked = deps.count(node) || (node == "engine-core" && deps.count("engine"));
                if (!linked) missing.insert(node + " (" + fs::relative(entry.path(), TB_SOURCE_DIR).string() + ")");
            }
        }
        for (const std::string& m : missing) ADD_FAILURE() << module << " includes " << m << " without linking it";
    }
}

}  // namespace
}  // namespace architecturetest
