// A tree of nodes with text ids and a payload, children in insertion order.
#pragma once

#include <algorithm>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Loomwork::DataStructures {

// Nodes are shared: a node belongs to at most one parent, which holds it
// strongly; the parent link is weak, so a subtree kept by the caller outlives
// a dropped parent without dangling.
template <class T>
class TreeNode : public std::enable_shared_from_this<TreeNode<T>> {
public:
    using Node = std::shared_ptr<TreeNode>;

    static Node Create(std::string id, T data = T{}) { return Node(new TreeNode(std::move(id), std::move(data))); }

    const std::string& GetID() const { return id; }
    const T& GetData() const { return data; }
    T& GetData() { return data; }
    void SetData(T value) { data = std::move(value); }

    Node GetParent() const { return parent.lock(); }

    // The child under `childId`, or null.
    Node GetChild(const std::string& childId) const {
        auto it = Find(childId);
        return it == children.end() ? nullptr : *it;
    }
    bool HasChild(const std::string& childId) const { return Find(childId) != children.end(); }

    // Moves `node` under this node and returns the child found under its id.
    // Everything is checked before the node leaves its previous parent, so a
    // refused call changes nothing: std::invalid_argument for a null node, an
    // id already used by another child, or a node that is this one or one of
    // its ancestors (which would make a cycle). Adding a node that is already
    // a child here returns it unchanged.
    Node AddChild(const Node& node) {
        if (!node) throw std::invalid_argument("TreeNode::AddChild: the node is null");
        for (const TreeNode* n = this; n; n = n->parent.lock().get())
            if (n == node.get())
                throw std::invalid_argument("TreeNode::AddChild: \"" + node->id + "\" is \"" + id +
                                            "\" or one of its ancestors");
        if (Node existing = GetChild(node->id)) {
            if (existing == node) return existing;
            throw std::invalid_argument("TreeNode::AddChild: \"" + id + "\" already has a child \"" + node->id + "\"");
        }
        if (Node previous = node->parent.lock()) previous->Remove(node->id);
        node->parent = this->weak_from_this();
        children.push_back(node);
        return children.back();
    }

    // Each node's id on its own line, indented by its depth with spaces,
    // children after their parent.
    std::string ToString() const {
        std::string out;
        Write(out, 0);
        return out;
    }

    using const_iterator = typename std::vector<Node>::const_iterator;
    const_iterator begin() const { return children.begin(); }
    const_iterator end() const { return children.end(); }
    size_t childCount() const { return children.size(); }

private:
    TreeNode(std::string nodeId, T nodeData) : id(std::move(nodeId)), data(std::move(nodeData)) {}

    const_iterator Find(const std::string& childId) const {
        return std::find_if(children.begin(), children.end(), [&](const Node& c) { return c->id == childId; });
    }
    void Remove(const std::string& childId) {
        std::erase_if(children, [&](const Node& c) { return c->id == childId; });
    }
    void Write(std::string& out, size_t depth) const {
        out.append(depth, ' ');
        out += id;
        out += '\n';
        for (const Node& c : children) c->Write(out, depth + 1);
    }

    std::string id;
    T data;
    std::weak_ptr<TreeNode> parent;
    std::vector<Node> children;
};

template <class T>
std::ostream& operator<<(std::ostream& out, const TreeNode<T>& node) {
    return out << node.ToString();
}

}  // namespace Loomwork::DataStructures
