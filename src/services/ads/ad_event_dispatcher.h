#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/core/main_thread_queue.h"
#include "services/ads/ad_types.h"

namespace services {

// Holds the game's ad handlers and hands events to them through the main-thread queue. Events
// posted before the dispatcher is destroyed are dropped safely if the queue drains later.
//
// Posting allocates nothing once the dispatcher has its room: the events wait in slots it keeps
// (their texts reuse their room), and each queued task takes the oldest.
class AdEventDispatcher {
  public:
    // Events that may wait at once before more room is made, and the text room of each.
    static constexpr std::size_t kEventRoom = 16;
    static constexpr std::size_t kTextRoom = 64;

    explicit AdEventDispatcher(engine::MainThreadQueue& queue);

    void AddInitializedHandler(std::function<void()> handler);
    void AddHandler(AdFormat format, AdEventHandler handler);

    void PostInitialized();
    // Thread-safe.
    void Post(const AdEvent& event);
    // Thread-safe. The event is written straight into its slot; a RewardReceived event carries
    // the reward "reward", 1.
    void Post(AdFormat format, AdEventType type, std::string_view adUnitId, std::string_view placement = {},
              AdErrorCode error = AdErrorCode::None, std::string_view message = {});

  private:
    struct Handlers {
        // Shared so that a handler is held, not copied, while it runs.
        std::vector<std::shared_ptr<const std::function<void()>>> initialized;
        std::vector<std::shared_ptr<const AdEventHandler>> interstitial;
        std::vector<std::shared_ptr<const AdEventHandler>> rewarded;
        std::vector<std::shared_ptr<const AdEventHandler>> banner;
        std::vector<std::shared_ptr<const AdEventHandler>>& For(AdFormat format);

        // The events waiting, oldest at `head`, in a ring of slots.
        std::mutex mutex;
        std::vector<AdEvent> waiting;
        std::size_t head = 0;
        std::size_t count = 0;
        // The event being handed out (hand-outs never nest: the queue does not drain re-entrantly).
        AdEvent current;

        // The slot of one more waiting event, called with `mutex` held.
        AdEvent& Claim();
        void DispatchOldest();
    };

    // Queues the task that hands out the oldest waiting event.
    void QueueDispatch();

    engine::MainThreadQueue& m_queue;
    std::shared_ptr<Handlers> m_handlers;
};

}  // namespace services
