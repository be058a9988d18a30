#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/main_thread_queue.h"
#include "services/ads/ad_types.h"

namespace services {

// Holds the game's ad handlers and hands events to them through the main-thread queue. Events
// posted before the dispatcher is destroyed are dropped safely if the queue drains later.
class AdEventDispatcher {
  public:
    explicit AdEventDispatcher(engine::MainThreadQueue& queue);

    void AddInitializedHandler(std::function<void()> handler);
    void AddHandler(AdFormat format, AdEventHandler handler);

    void PostInitialized();
    void Post(AdEvent event);

  private:
    struct Handlers {
        std::vector<std::function<void()>> initialized;
        std::vector<AdEventHandler> interstitial;
        std::vector<AdEventHandler> rewarded;
        std::vector<AdEventHandler> banner;
        std::vector<AdEventHandler>& For(AdFormat format);
    };

    engine::MainThreadQueue& m_queue;
    std::shared_ptr<Handlers> m_handlers;
};

}  // namespace services
