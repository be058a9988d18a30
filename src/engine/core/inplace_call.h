#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

// A `void()` callable kept inside the object, never on the heap: the delayed calls and queued
// tasks of a running game are made and run every few seconds, and a std::function would allocate
// for any capture bigger than two pointers. A callable that does not fit `Capacity` bytes is a
// compile error at the place that passes it.
template <std::size_t Capacity>
class InplaceCall {
  public:
    // Whether a callable of type D is kept in place.
    template <typename D>
    static constexpr bool kFits =
        sizeof(D) <= Capacity &&
        alignof(D) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<D>;

    InplaceCall() = default;
    InplaceCall(std::nullptr_t) {}

    template <typename F, typename D = std::decay_t<F>,
              typename = std::enable_if_t<!std::is_same_v<D, InplaceCall> && std::is_invocable_r_v<void, D&>>>
    InplaceCall(F&& f) {  // NOLINT: converts like std::function
        static_assert(sizeof(D) <= Capacity,
                      "the callable's captures do not fit the call's room: capture less");
        static_assert(alignof(D) <= alignof(std::max_align_t), "over-aligned callable");
        static_assert(std::is_nothrow_move_constructible_v<D>, "the callable must move without throwing");
        ::new (static_cast<void*>(m_storage)) D(std::forward<F>(f));
        m_ops = &kOpsFor<D>;
    }

    InplaceCall(InplaceCall&& other) noexcept { MoveFrom(other); }
    InplaceCall& operator=(InplaceCall&& other) noexcept {
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    InplaceCall(const InplaceCall&) = delete;
    InplaceCall& operator=(const InplaceCall&) = delete;
    ~InplaceCall() { Reset(); }

    explicit operator bool() const { return m_ops != nullptr; }
    void operator()() { m_ops->call(m_storage); }

    void Reset() {
        if (m_ops != nullptr) {
            m_ops->destroy(m_storage);
            m_ops = nullptr;
        }
    }

  private:
    struct Ops {
        void (*call)(void*);
        void (*move)(void* to, void* from);  // move-constructs at `to`, destroys `from`
        void (*destroy)(void*);
    };
    template <typename D>
    static constexpr Ops kOpsFor{
        [](void* p) { (*static_cast<D*>(p))(); },
        [](void* to, void* from) {
            ::new (to) D(std::move(*static_cast<D*>(from)));
            static_cast<D*>(from)->~D();
        },
        [](void* p) { static_cast<D*>(p)->~D(); },
    };

    void MoveFrom(InplaceCall& other) {
        if (other.m_ops != nullptr) {
            other.m_ops->move(m_storage, other.m_storage);
            m_ops = other.m_ops;
            other.m_ops = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char m_storage[Capacity];
    const Ops* m_ops = nullptr;
};

}  // namespace engine
