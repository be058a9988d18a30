#include "services/ads/ad_event_dispatcher.h"

namespace services {

std::vector<AdEventHandler>& AdEventDispatcher::Handlers::For(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return interstitial;
        case AdFormat::Rewarded:
            return rewarded;
        case AdFormat::Banner:
            break;
    }
    return banner;
}

AdEventDispatcher::AdEventDispatcher(engine::MainThreadQueue& queue)
    : m_queue(queue), m_handlers(std::make_shared<Handlers>()) {}

void AdEventDispatcher::AddInitializedHandler(std::function<void()> handler) {
    m_handlers->initialized.push_back(std::move(handler));
}

void AdEventDispatcher::AddHandler(AdFormat format, AdEventHandler handler) {
    m_handlers->For(format).push_back(std::move(handler));
}

void AdEventDispatcher::PostInitialized() {
    m_queue.Post([weak = std::weak_ptr<Handlers>(m_handlers)] {
        if (auto handlers = weak.lock()) {
            // By index and by copy: a handler may subscribe another one while it runs.
            for (std::size_t i = 0; i < handlers->initialized.size(); ++i) {
                auto handler = handlers->initialized[i];
                handler();
            }
        }
    });
}

void AdEventDispatcher::Post(AdEvent event) {
    m_queue.Post([weak = std::weak_ptr<Handlers>(m_handlers), event = std::move(event)] {
        if (auto handlers = weak.lock()) {
            auto& list = handlers->For(event.format);
            for (std::size_t i = 0; i < list.size(); ++i) {
                auto handler = list[i];
                handler(event);
            }
        }
    });
}

}  // namespace services
