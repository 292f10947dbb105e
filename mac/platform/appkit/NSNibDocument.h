// The text form of a nib: our own small XML file, one per nib name
// (mac/resources/README.md describes it with an example). This part only
// reads and checks the file: which objects, with which attributes, which
// connections. Making the objects is NSNib's work.
//
// It stands on nothing but libxml2, so that the resource build can check
// every nib before it goes into the bundle.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvex::nib {

// The reserved identifier of the object given to the loader (File's Owner).
inline constexpr std::string_view kOwnerId = "owner";

struct Attribute {
    std::string key;
    std::string value;
    int line = 0;
};

struct ObjectNode {
    bool isView = false;          // <view>: part of a view tree; <object>: any other object
    std::string id;               // empty when the nib does not name it
    std::string className;
    int line = 0;
    std::vector<Attribute> attributes;  // in document order
    std::vector<int> children;    // subviews (indexes into Document::objects)
    int parent = -1;              // the superview's index, -1 at top level
};

struct Connection {
    enum class Kind { Outlet, Action } kind = Kind::Outlet;
    std::string source;           // an id, or "owner"
    std::string name;             // the outlet's key, or the action's selector
    std::string destination;      // the outlet's value, or the action's target
    int line = 0;
};

// A layout constraint between two views of the nib (or a view and nothing,
// for a width or height constant).
struct ConstraintNode {
    std::string in;               // the view the constraint is added to
    std::string first, firstAttribute;
    std::string relation = "equal";
    std::string second, secondAttribute;  // second empty: no second item
    double multiplier = 1.0;
    double constant = 0.0;
    std::string identifier;
    int line = 0;
};

struct Document {
    std::string name;             // for messages: "Alert.nib"
    std::vector<ObjectNode> objects;  // every object in document order
    std::vector<int> topLevel;        // the top-level objects, in order
    std::vector<Connection> connections;
    std::vector<ConstraintNode> constraints;

    // The index of the object with that id, -1 when none.
    int find(std::string_view id) const;
};

// Reads and checks a nib's text. On failure returns false with a message
// that names the nib and the line ("Alert.nib:12: ...").
bool Parse(std::string_view xml, const std::string &name, Document &out, std::string &error);
bool ParseFile(const std::string &path, const std::string &name, Document &out, std::string &error);

// Value syntax shared by the loader and the checker.
bool ParseBool(std::string_view text, bool &out);
bool ParseNumber(std::string_view text, double &out);
// Whitespace-separated numbers, exactly count of them.
bool ParseNumbers(std::string_view text, std::size_t count, double *out);
struct RGBA {
    double r = 0, g = 0, b = 0, a = 1;
};
// "#RRGGBB", "#RRGGBBAA", "r g b" or "r g b a" (components 0-255, alpha 0-1),
// or a name: clear, black, white, red, green, blue, gray.
bool ParseColor(std::string_view text, RGBA &out);

} // namespace corvex::nib
