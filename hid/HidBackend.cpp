/*
 * Presents several backends as one. Listing concatenates the nodes of every part, per-node calls
 * go to the first backend that claims the node name, and the hot-plug calls reach every part.
 */
#include "hid/HidBackend.h"

namespace q9 {

bool CompositeBackend::listNodes(std::vector<HidNodeInfo>& nodes)
{
    // Each part lists into its own vector, so a failing part adds nothing to the result.
    nodes.clear();
    bool ok = true;
    for (const auto& backend : backends_) {
        std::vector<HidNodeInfo> part;
        if (backend->listNodes(part))
            nodes.insert(nodes.end(), part.begin(), part.end());
        else
            ok = false;
    }
    // A partial failure still counts as success when any node was found. For example, one part
    // that fails plus one that lists 3 nodes gives true with those 3 nodes. An empty composite
    // returns true with no nodes.
    return ok || !nodes.empty();
}

// The order of add() decides the owner when two backends claim the same name.
HidBackend* CompositeBackend::owner(const std::string& node) const
{
    for (const auto& backend : backends_)
        if (backend->ownsNode(node))
            return backend.get();
    return nullptr;
}

std::shared_ptr<HidNode> CompositeBackend::openNode(const std::string& node, bool wantRead, bool wantWrite)
{
    HidBackend* b = owner(node);
    // A name that no backend owns gives null, false or an empty string in these calls.
    return b ? b->openNode(node, wantRead, wantWrite) : nullptr;
}

bool CompositeBackend::nodePresent(const std::string& node, uint16_t vid, uint16_t pid)
{
    HidBackend* b = owner(node);
    return b && b->nodePresent(node, vid, pid);
}

bool CompositeBackend::ownsNode(const std::string& node) const { return owner(node) != nullptr; }

std::string CompositeBackend::nodeInstance(const std::string& node)
{
    HidBackend* b = owner(node);
    return b ? b->nodeInstance(node) : std::string();
}

bool CompositeBackend::watchChanges()
{
    // Every part must tell, or the whole bus is looked at on a period.
    bool all = !backends_.empty();
    // The call comes before && so that every part starts watching even after one has refused. The
    // result is still false unless all parts watch.
    for (const auto& backend : backends_)
        all = backend->watchChanges() && all;
    return all;
}

void CompositeBackend::changeDescriptors(std::vector<int>& out) const
{
    // Descriptors are appended, not replaced, so callers can collect from several sources into one
    // vector.
    for (const auto& backend : backends_)
        backend->changeDescriptors(out);
}

void CompositeBackend::takeChanges()
{
    for (const auto& backend : backends_)
        backend->takeChanges();
}

} // namespace q9
