// Object identity and the weak handle every authored reference uses.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace Loomwork::Platform {

class Object;

// Shared between an Object and every Ref to it. The object clears `object` when
// it dies; the block itself lives until the last Ref lets go.
struct ObjectLink {
    Object* object = nullptr;
    uint32_t refs = 0;
};

// Raised when code dereferences an absent or destroyed reference. The frame loop
// and the step boundaries catch it, log it and carry on.
class NullReferenceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Object {
public:
    std::string name;

    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique among the objects of the current runtime; deterministic for a
    // deterministic creation order.
    int32_t GetInstanceID() const { return instanceId; }

    // True once Destroy was requested; the object stays usable until the end of
    // the frame, when it is freed and every Ref to it reads as absent.
    bool IsDestroyRequested() const { return destroyRequested; }

    // The registered type name ("Actions", "SceneObject"); empty when unregistered.
    const std::string& GetTypeName() const;

    // The link Refs share; made on first use. A live link is at hand inline,
    // since every Ref made from a raw pointer asks for it.
    ObjectLink* Link() const { return link ? link : MakeLink(); }

    // The name log lines keep for the object: its own; a component's is its
    // scene object's.
    virtual const std::string& LogName() const { return name; }
    // What a reference field of a component type takes when it names this
    // object: a scene object's first live component that `isT` accepts. Null
    // for objects that have no components.
    virtual Object* ComponentFor(const std::function<bool(Object*)>& /*isT*/) const { return nullptr; }

protected:
    void MarkDestroyRequested() { destroyRequested = true; }

private:
    friend class Runtime;
    // Makes every Ref read as absent before the object is freed, so nothing
    // reaches it half-destroyed.
    void Unlink();
    ObjectLink* MakeLink() const;
    int32_t instanceId;
    bool destroyRequested = false;
    bool dead = false;
    mutable ObjectLink* link = nullptr;
};

// Where objects register for their instance ids. The current runtime
// implements it and installs itself while it is current; objects made while
// none is installed get id 0.
class ObjectRegistry {
public:
    static ObjectRegistry* Current();
    static void Install(ObjectRegistry* registry);

    // A new object's instance id.
    virtual int32_t RegisterObject(Object& object) = 0;
    // The object is being freed.
    virtual void UnregisterObject(Object& object) = 0;

protected:
    ~ObjectRegistry() = default;
};

// A reference that reads as absent once its object is gone; it never dangles.
// Compares by identity: two Refs are equal when they resolve to the same live
// object, and every Ref to a destroyed object equals an absent one.
template <class T>
class Ref {
    template <class U>
    friend class Ref;

public:
    using element_type = T;

    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { Attach(object ? object->Link() : nullptr); }
    template <class U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
    Ref(const Ref<U>& other) {
        // Converting keeps identity only if the object is still alive; an absent
        // source gives an absent Ref.
        U* u = other.get();
        Attach(u ? static_cast<T*>(u)->Link() : nullptr);
    }
    Ref(const Ref& other) { Attach(other.link); }
    Ref(Ref&& other) noexcept : link(std::exchange(other.link, nullptr)) {}
    Ref& operator=(const Ref& other) {
        if (link != other.link) {
            ObjectLink* old = link;
            Attach(other.link);
            Release(old);
        }
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Release(link);
            link = std::exchange(other.link, nullptr);
        }
        return *this;
    }
    ~Ref() { Release(link); }

    // Looks an Object up as T (dynamic check); absent when it is not a T.
    static Ref FromObject(Object* object) { return Ref(dynamic_cast<T*>(object)); }

    T* get() const { return link && link->object ? static_cast<T*>(link->object) : nullptr; }
    T* operator->() const { return &Deref(); }
    T& operator*() const { return Deref(); }
    explicit operator bool() const { return get() != nullptr; }

    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    void Reset() { Release(std::exchange(link, nullptr)); }

    template <class U>
    bool operator==(const Ref<U>& other) const {
        return ObjectOf(get()) == ObjectOf(other.get());
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* other) const { return get() == other; }

private:
    static const Object* ObjectOf(const Object* o) { return o; }

    T& Deref() const {
        T* p = get();
        if (!p) throw NullReferenceError("reference to an absent or destroyed object");
        return *p;
    }
    void Attach(ObjectLink* l) {
        link = l;
        if (link) ++link->refs;
    }
    static void Release(ObjectLink* l) {
        if (l && --l->refs == 0 && !l->object) delete l;
    }

    ObjectLink* link = nullptr;
};

// True when `a` is present and not destroyed. Spelled out where raw pointers
// come from lookups that may return null.
template <class T>
bool IsAlive(const Ref<T>& a) {
    return static_cast<bool>(a);
}

}  // namespace Loomwork::Platform
