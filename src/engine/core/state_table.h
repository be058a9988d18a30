#pragma once

// The shared state of one world: one object of each type that asks for one (the game's flags, the
// registered singletons, the pools by name, the lists of cameras and renderers), made on first use
// and destroyed with the table. A world owns one table and binds it to the thread it runs on, so
// code that reaches "the" manager or "the" flags by a static name reaches the one of the world
// running on this thread, and two worlds on two threads never share any of it.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class StateTable {
  public:
    StateTable() = default;
    StateTable(const StateTable&) = delete;
    StateTable& operator=(const StateTable&) = delete;
    // Destroys the objects in the reverse order of their making.
    ~StateTable() { Clear(); }

    // The object of type T of this table, value-initialised on first use.
    template <typename T>
    T& Get() {
        const std::size_t id = IdOf<T>();
        if (id < m_slots.size() && m_slots[id] != nullptr) {
            return *static_cast<T*>(m_slots[id]);
        }
        return *static_cast<T*>(Make(id, new T(), [](void* p) { delete static_cast<T*>(p); }));
    }
    // The object of type T if it was made, else null.
    template <typename T>
    T* Find() const {
        const std::size_t id = IdOf<T>();
        return id < m_slots.size() ? static_cast<T*>(m_slots[id]) : nullptr;
    }

    // Facilities of one kind that serve this table's world (its physics, its tweens...): Attach
    // when made, Detach when gone; Attached gives the first of them still there, else null.
    template <typename T>
    void Attach(T* facility) {
        Get<Attachments<T>>().all.push_back(facility);
    }
    template <typename T>
    void Detach(T* facility) {
        if (Attachments<T>* a = Find<Attachments<T>>()) {
            std::erase(a->all, facility);
        }
    }
    template <typename T>
    T* Attached() const {
        const Attachments<T>* a = Find<Attachments<T>>();
        return a != nullptr && !a->all.empty() ? a->all.front() : nullptr;
    }

    // Components of one kind listed in this table's world (its enabled cameras, renderers,
    // canvases): List to add and remove, Listed to read (empty when none was ever listed).
    template <typename T>
    std::vector<T*>& List() {
        return Get<Listing<T>>().all;
    }
    template <typename T>
    const std::vector<T*>& Listed() const {
        static const std::vector<T*> kNone;  // immutable: the same for every world
        const Listing<T>* l = Find<Listing<T>>();
        return l != nullptr ? l->all : kNone;
    }
    // Counts a component of kind T made (awake) in this world and makes room in its list for all
    // of them, at least `floor`, while they are made (scene loads, pools filling) rather than when a
    // new peak of them is enabled; CountGone when one is destroyed.
    template <typename T>
    void CountMade(std::size_t floor = 0) {
        Listing<T>& l = Get<Listing<T>>();
        ++l.existing;
        if (l.all.capacity() < std::max(floor, l.existing)) {
            l.all.reserve(std::max(floor, 2 * l.existing));
        }
    }
    template <typename T>
    void CountGone() {
        if (Listing<T>* l = Find<Listing<T>>(); l != nullptr && l->existing > 0) {
            --l->existing;
        }
    }

    // Destroys every object (the table stays usable).
    void Clear();

    // The table bound to this thread: the one of the world that is running, loading or was made
    // last on it. With no world on the thread (plain rules code and its tests), a spare table of
    // the thread, so that such code works without a world and still shares nothing.
    static StateTable& Current() { return s_bound != nullptr ? *s_bound : Spare(); }
    // Binds `table` to this thread (null: the thread's spare); returns the one bound before.
    static StateTable* Bind(StateTable* table) {
        StateTable* before = s_bound;
        s_bound = table;
        return before;
    }

  private:
    template <typename T>
    struct Attachments {
        std::vector<T*> all;
    };
    template <typename T>
    struct Listing {
        std::vector<T*> all;
        std::size_t existing = 0;  // made (awake) and not destroyed, see CountMade
    };

    // The slot number of T: handed out once per type for the whole process, like a type id.
    template <typename T>
    static std::size_t IdOf() {
        static const std::size_t id = s_nextId.fetch_add(1, std::memory_order_relaxed);
        return id;
    }
    void* Make(std::size_t id, void* object, void (*destroy)(void*));
    static StateTable& Spare();

    static inline thread_local StateTable* s_bound = nullptr;

    // Process-wide by nature: it numbers types, it holds no state of any world.
    static inline std::atomic<std::size_t> s_nextId{0};

    std::vector<void*> m_slots;
    // Deleters in the order the objects were made.
    std::vector<std::pair<std::size_t, void (*)(void*)>> m_made;
};

// A name that reads and writes one member of the current state table's `State` object, so that a
// static field such as `GlobalClass::isGameRunning` keeps its spelling at every use while each
// world has its own value. It holds only which member it names; two names of members of one type
// have one type (so `flag ? enableColor : disableColor` reads as it did). Declare one with FieldOf.
template <typename State, typename T>
class StateField {
  public:
    using value_type = T;

    constexpr explicit StateField(T State::*member) : m_member(member) {}

    T& get() const { return StateTable::Current().Get<State>().*m_member; }
    operator T&() const { return get(); }
    const StateField& operator=(const T& value) const {
        get() = value;
        return *this;
    }
    T* operator->() const { return &get(); }
    template <typename Index>
    decltype(auto) operator[](Index&& index) const {
        return get()[std::forward<Index>(index)];
    }
    friend bool operator==(const StateField& field, const T& value) { return field.get() == value; }

  private:
    T State::*m_member;
};

// `static constexpr auto isGameRunning = engine::FieldOf(&GlobalClassState::isGameRunning);`
template <typename State, typename T>
constexpr StateField<State, T> FieldOf(T State::*member) {
    return StateField<State, T>(member);
}

}  // namespace engine
