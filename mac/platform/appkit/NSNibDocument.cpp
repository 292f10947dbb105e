/*
 * Reads a nib's XML text with libxml2 into a Document, checks it, and supplies the value parsers
 * for booleans, numbers and colours. Parse builds a libxml2 tree, rejects any document type
 * declaration, then hands the root element to a Reader. The Reader walks the children of <nib> in
 * order and appends objects (recursively for subviews), connections and constraints to the
 * Document in document order. An id is checked for being reserved or taken when its object is
 * added. References are checked only after the whole tree is read, so a connection or constraint
 * may name an object that appears later in the file. The first problem stops the read and leaves
 * one "name:line: text" message in error.
 */
#include "mac/platform/appkit/NSNibDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace corvex::nib {

namespace {

// libxml2 hands back null for a missing name or value; that becomes an empty string.
std::string Str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : std::string(); }

// Matches only element nodes, by exact, case-sensitive name, so text and comment nodes never
// match.
bool Is(const xmlNode *n, const char *name) {
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(n->name), name) == 0;
}

// Holds references to the caller's Document and error string, so everything the walk adds or
// reports lands directly in Parse's out parameters.
struct Reader {
    Document &doc;
    std::string &error;

    // Returns false so callers can write "return Fail(...)" and stop the walk at the first error.
    bool Fail(int line, const std::string &what) {
        error = doc.name + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    // The element's attributes, in order.
    std::vector<Attribute> Attributes(const xmlNode *n) {
        std::vector<Attribute> out;
        for (const xmlAttr *a = n->properties; a; a = a->next) {
            xmlChar *v = xmlNodeListGetString(n->doc, a->children, 1);
            // Each attribute carries the element's line, not a line of its own, since that is the
            // line messages report.
            out.push_back({Str(a->name), Str(v), static_cast<int>(xmlGetLineNo(n))});
            xmlFree(v);
        }
        return out;
    }

    // Takes the named attributes out of the list; fails on any that is left.
    bool Take(const xmlNode *n, std::vector<Attribute> attrs, std::initializer_list<std::pair<const char *, std::string *>> want,
              std::initializer_list<const char *> required) {
        int line = static_cast<int>(xmlGetLineNo(n));
        for (const auto &a : attrs) {
            bool known = false;
            // A listed key overwrites its destination; an absent key leaves the destination's
            // preset value, which is how callers give defaults.
            for (const auto &[key, dst] : want)
                if (a.key == key) {
                    *dst = a.value;
                    known = true;
                }
            if (!known) return Fail(line, "<" + Str(n->name) + "> has no attribute \"" + a.key + "\"");
        }
        // Presence is all that is checked here, so key="" passes; callers reject empty values
        // themselves.
        for (const char *key : required) {
            bool found = false;
            for (const auto &a : attrs) found = found || a.key == key;
            if (!found) return Fail(line, "<" + Str(n->name) + "> needs the attribute \"" + key + "\"");
        }
        return true;
    }

    // Adds the element as an object under parent (-1 for top level), then its <view> children
    // depth-first, so a view's index is always lower than its subviews' indexes.
    bool Object(const xmlNode *n, int parent) {
        int line = static_cast<int>(xmlGetLineNo(n));
        ObjectNode node;
        node.isView = Is(n, "view");
        node.line = line;
        node.parent = parent;
        for (auto &a : Attributes(n)) {
            if (a.key == "id")
                node.id = a.value;
            else if (a.key == "class")
                node.className = a.value;
            else
                node.attributes.push_back(std::move(a));
        }
        if (node.className.empty()) return Fail(line, "<" + Str(n->name) + "> needs the attribute \"class\"");
        if (node.id == kOwnerId) return Fail(line, "the id \"owner\" is reserved for the nib's owner");
        // Unnamed objects skip the duplicate check, so any number of objects may leave id out.
        if (!node.id.empty() && doc.find(node.id) >= 0) return Fail(line, "the id \"" + node.id + "\" is used twice");
        // The index is taken before the push; node is moved from and later pushes may reallocate
        // objects, so the loop below reads doc.objects[index] rather than node or a reference to
        // it.
        int index = static_cast<int>(doc.objects.size());
        doc.objects.push_back(std::move(node));
        if (parent >= 0)
            doc.objects[parent].children.push_back(index);
        else
            doc.topLevel.push_back(index);
        for (const xmlNode *c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            // An <object> may hold no elements at all, and a <view> only <view>s; any other
            // element fails here.
            if (!doc.objects[index].isView || !Is(c, "view"))
                return Fail(static_cast<int>(xmlGetLineNo(c)),
                            "<" + Str(c->name) + "> cannot stand inside <" + Str(n->name) + ">; only <view> inside <view>");
            if (!Object(c, index)) return false;
        }
        return true;
    }

    bool ConnectionOf(const xmlNode *n) {
        Connection c;
        c.line = static_cast<int>(xmlGetLineNo(n));
        // Outlets default their source to the owner; actions default their target to the owner
        // instead. Example: <outlet key="window" destination="win"/> gives source "owner", name
        // "window", destination "win".
        c.source = std::string(kOwnerId);
        if (Is(n, "outlet")) {
            c.kind = Connection::Kind::Outlet;
            if (!Take(n, Attributes(n), {{"source", &c.source}, {"key", &c.name}, {"destination", &c.destination}},
                      {"key", "destination"}))
                return false;
        } else {
            c.kind = Connection::Kind::Action;
            c.destination = std::string(kOwnerId);
            if (!Take(n, Attributes(n), {{"source", &c.source}, {"selector", &c.name}, {"target", &c.destination}},
                      {"source", "selector"}))
                return false;
        }
        // Take checks only that key or selector is present; an empty one is turned away here.
        if (c.name.empty()) return Fail(c.line, "an empty outlet key or selector");
        doc.connections.push_back(std::move(c));
        return true;
    }

    bool ConstraintOf(const xmlNode *n) {
        ConstraintNode c;
        c.line = static_cast<int>(xmlGetLineNo(n));
        std::string multiplier, constant;
        if (!Take(n, Attributes(n),
                  {{"in", &c.in},
                   {"first", &c.first},
                   {"firstAttribute", &c.firstAttribute},
                   {"relation", &c.relation},
                   {"second", &c.second},
                   {"secondAttribute", &c.secondAttribute},
                   {"multiplier", &multiplier},
                   {"constant", &constant},
                   {"identifier", &c.identifier}},
                  {"in", "first", "firstAttribute"}))
            return false;
        // An empty or missing multiplier or constant keeps its default (1.0 and 0.0); text that is
        // not one finite number fails.
        if (!multiplier.empty() && !ParseNumber(multiplier, c.multiplier))
            return Fail(c.line, "multiplier \"" + multiplier + "\" is not a number");
        if (!constant.empty() && !ParseNumber(constant, c.constant))
            return Fail(c.line, "constant \"" + constant + "\" is not a number");
        // Either both second and secondAttribute are given or neither, so an empty second always
        // means a constraint with no second item.
        if (c.second.empty() != c.secondAttribute.empty())
            return Fail(c.line, "\"second\" and \"secondAttribute\" go together");
        doc.constraints.push_back(std::move(c));
        return true;
    }

    // The owner counts as known, though no object can carry its id.
    bool Known(const std::string &id) const { return id == kOwnerId || doc.find(id) >= 0; }

    bool CheckReferences() {
        for (const auto &c : doc.connections) {
            if (!Known(c.source)) return Fail(c.line, "no object has the id \"" + c.source + "\"");
            if (!Known(c.destination)) return Fail(c.line, "no object has the id \"" + c.destination + "\"");
        }
        for (const auto &c : doc.constraints) {
            // Constraint ends must be views, so "owner" fails here as "no view" even though
            // connections accept it. Any empty id is skipped.
            for (const std::string *id : {&c.in, &c.first, &c.second}) {
                if (id->empty()) continue;
                int i = doc.find(*id);
                if (i < 0) return Fail(c.line, "no view has the id \"" + *id + "\"");
                if (!doc.objects[i].isView) return Fail(c.line, "\"" + *id + "\" is not a view");
            }
        }
        return true;
    }

    bool Run(const xmlNode *root) {
        if (!root || !Is(root, "nib")) return Fail(root ? static_cast<int>(xmlGetLineNo(root)) : 1, "the root element must be <nib>");
        std::string owner;
        // <nib> may carry only owner, and needs none.
        if (!Take(root, Attributes(root), {{"owner", &owner}}, {})) return false;
        for (const xmlNode *c = root->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            // Elements are handed on by name; any other name at top level fails.
            bool ok = Is(c, "view") || Is(c, "object") ? Object(c, -1)
                      : Is(c, "outlet") || Is(c, "action") ? ConnectionOf(c)
                      : Is(c, "constraint")                  ? ConstraintOf(c)
                                                             : Fail(static_cast<int>(xmlGetLineNo(c)),
                                                                    "unknown element <" + Str(c->name) + ">");
            if (!ok) return false;
        }
        // Runs last, so forward references within the file resolve.
        return CheckReferences();
    }
};

// Deleter for unique_ptr, so the libxml2 tree is freed on every return path out of Parse.
struct DocFree {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};

} // namespace

// A linear search in document order. An empty id never matches, so unnamed objects are never
// found.
int Document::find(std::string_view id) const {
    if (id.empty()) return -1;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].id == id) return static_cast<int>(i);
    return -1;
}

bool Parse(std::string_view xml, const std::string &name, Document &out, std::string &error) {
    // out is reset first; after a failure it holds whatever was read before the error.
    out = Document{};
    out.name = name;
    // Initialises libxml2 once per process even when several threads parse at once.
    static std::once_flag init;
    std::call_once(init, [] { xmlInitParser(); });
    // No network, no entity substitution, no DTD loading: a nib is plain data.
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        error = name + ": out of memory";
        return false;
    }
    // NOWARNING and NOERROR keep libxml2 from printing; the last error is still kept in the
    // context and read below.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(ctxt, xml.data(), static_cast<int>(xml.size()), name.c_str(),
                                                           "UTF-8", XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR));
    if (!doc) {
        std::string what = "1: malformed XML";
        // libxml2's message usually ends in a newline, trimmed next so that the error stays one
        // line.
        if (const xmlError *e = xmlCtxtGetLastError(ctxt); e && e->message) {
            what = std::to_string(e->line) + ": " + e->message;
            while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
        }
        xmlFreeParserCtxt(ctxt);
        error = name + ":" + what;
        return false;
    }
    xmlFreeParserCtxt(ctxt);
    // A DOCTYPE of any kind is refused, even one that parsed.
    if (doc->intSubset) {
        error = name + ":1: a nib has no document type declaration";
        return false;
    }
    Reader reader{out, error};
    return reader.Run(xmlDocGetRootElement(doc.get()));
}

// name is used only in messages, so it may differ from path.
bool ParseFile(const std::string &path, const std::string &name, Document &out, std::string &error) {
    // Read as binary so the bytes reach libxml2 unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = name + ": cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), name, out, error);
}

bool ParseBool(std::string_view text, bool &out) {
    if (text == "YES" || text == "yes" || text == "true" || text == "1") {
        out = true;
        return true;
    }
    if (text == "NO" || text == "no" || text == "false" || text == "0") {
        out = false;
        return true;
    }
    // Any other spelling, such as "True", fails and leaves out untouched.
    return false;
}

bool ParseNumber(std::string_view text, double &out) {
    return ParseNumbers(text, 1, &out);
}

// Separators are spaces, tabs and commas, and runs of them count as one, so "10, 20" and "10,,20"
// both give {10, 20} for count 2. Empty text succeeds only for count 0. On failure, out may
// already be partly written.
bool ParseNumbers(std::string_view text, std::size_t count, double *out) {
    std::size_t got = 0;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
        if (i == text.size()) break;
        // One number too many fails at once, without parsing it.
        if (got == count) return false;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != ',') ++j;
        // strtod needs a terminated text; numbers are short.
        std::string one(text.substr(i, j - i));
        char *end = nullptr;
        double v = std::strtod(one.c_str(), &end);
        // The whole token must be consumed by strtod, and inf or nan is refused.
        if (one.empty() || end != one.c_str() + one.size() || !std::isfinite(v)) return false;
        out[got++] = v;
        i = j;
    }
    return got == count;
}

// Tries names first, then "#" hex, then 3 or 4 decimal components.
bool ParseColor(std::string_view text, RGBA &out) {
    struct Named {
        const char *name;
        RGBA rgba;
    };
    static const Named kNames[] = {
        {"clear", {0, 0, 0, 0}}, {"black", {0, 0, 0, 1}}, {"white", {1, 1, 1, 1}}, {"red", {1, 0, 0, 1}},
        {"green", {0, 1, 0, 1}}, {"blue", {0, 0, 1, 1}},  {"gray", {0.5, 0.5, 0.5, 1}},
    };
    for (const auto &n : kNames)
        if (text == n.name) {
            out = n.rgba;
            return true;
        }
    if (!text.empty() && text[0] == '#') {
        std::string_view hex = text.substr(1);
        // Only 6 or 8 digits; with 6, alpha stays 255 and so becomes 1.
        if (hex.size() != 6 && hex.size() != 8) return false;
        unsigned v[4] = {0, 0, 0, 255};
        for (std::size_t k = 0; k < hex.size() / 2; ++k) {
            // Both digits of each pair must parse. Example: "#FF8000" gives 255, 128, 0, 255, then
            // 1, about 0.502, 0, 1.
            auto r = std::from_chars(hex.data() + 2 * k, hex.data() + 2 * k + 2, v[k], 16);
            if (r.ec != std::errc() || r.ptr != hex.data() + 2 * k + 2) return false;
        }
        out = {v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, v[3] / 255.0};
        return true;
    }
    double c[4] = {0, 0, 0, 1};
    // Three numbers are tried first; when four are given, that attempt fails and the four-number
    // one overwrites c completely. With three, alpha keeps its 1.
    if (!ParseNumbers(text, 3, c) && !ParseNumbers(text, 4, c)) return false;
    for (int k = 0; k < 3; ++k)
        if (c[k] < 0 || c[k] > 255) return false;
    if (c[3] < 0 || c[3] > 1) return false;
    // Colour components are divided by 255 but alpha is used as given, so "255 128 0 0.5" gives 1,
    // about 0.502, 0, 0.5.
    out = {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3]};
    return true;
}

} // namespace corvex::nib
