#include "services/ads/ad_event_dispatcher.h"

#include <algorithm>
#include <utility>

namespace services {

namespace {

void MakeRoom(AdEvent& event) {
    for (std::string* text : {&event.adUnitId, &event.placement, &event.error.message, &event.reward.label}) {
        text->reserve(AdEventDispatcher::kTextRoom);
    }
}

}  // namespace

std::vector<std::shared_ptr<const AdEventHandler>>& AdEventDispatcher::Handlers::For(AdFormat format) {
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

AdEvent& AdEventDispatcher::Handlers::Claim() {
    if (count == waiting.size()) {
        // Full: the ring is unrolled and grows (only past a peak it was never sized for).
        std::rotate(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(head), waiting.end());
        head = 0;
        waiting.resize(waiting.size() * 2 + 1);
        for (std::size_t i = count; i < waiting.size(); ++i) {
            MakeRoom(waiting[i]);
        }
    }
    AdEvent& slot = waiting[(head + count) % waiting.size()];
    ++count;
    return slot;
}

void AdEventDispatcher::Handlers::DispatchOldest() {
    AdEvent& event = current;
    {
        std::lock_guard lock(mutex);
        if (count == 0) {
            return;
        }
        event = waiting[head];
        head = (head + 1) % waiting.size();
        --count;
    }
    auto& list = For(event.format);
    // By index and holding each handler: a handler may subscribe another one while it runs.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::shared_ptr<const AdEventHandler> handler = list[i];
        (*handler)(event);
    }
}

AdEventDispatcher::AdEventDispatcher(engine::MainThreadQueue& queue)
    : m_queue(queue), m_handlers(std::make_shared<Handlers>()) {
    m_handlers->waiting.resize(kEventRoom);
    for (AdEvent& event : m_handlers->waiting) {
        MakeRoom(event);
    }
    MakeRoom(m_handlers->current);
}

void AdEventDispatcher::AddInitializedHandler(std::function<void()> handler) {
    m_handlers->initialized.push_back(std::make_shared<const std::function<void()>>(std::move(handler)));
}

void AdEventDispatcher::AddHandler(AdFormat format, AdEventHandler handler) {
    m_handlers->For(format).push_back(std::make_shared<const AdEventHandler>(std::move(handler)));
}

void AdEventDispatcher::PostInitialized() {
    m_queue.Post([weak = std::weak_ptr<Handlers>(m_handlers)] {
        if (auto handlers = weak.lock()) {
            // By index and holding each handler: a handler may subscribe another one while it runs.
            for (std::size_t i = 0; i < handlers->initialized.size(); ++i) {
                const auto handler = handlers->initialized[i];
                (*handler)();
            }
        }
    });
}

void AdEventDispatcher::Post(const AdEvent& event) {
    {
        std::lock_guard lock(m_handlers->mutex);
        // The slot's texts keep their room: assigning a text that fits allocates nothing.
        m_handlers->Claim() = event;
    }
    QueueDispatch();
}

void AdEventDispatcher::Post(AdFormat format, AdEventType type, std::string_view adUnitId,
                             std::string_view placement, AdErrorCode error, std::string_view message) {
    {
        std::lock_guard lock(m_handlers->mutex);
        AdEvent& event = m_handlers->Claim();
        event.format = format;
        event.type = type;
        event.adUnitId.assign(adUnitId);
        event.placement.assign(placement);
        event.error.code = error;
        event.error.message.assign(message);
        const bool reward = type == AdEventType::RewardReceived;
        event.reward.label.assign(reward ? "reward" : "");
        event.reward.amount = reward ? 1 : 0;
    }
    QueueDispatch();
}

void AdEventDispatcher::QueueDispatch() {
    // Each task hands out the oldest waiting event, so events reach the handlers in posting order.
    m_queue.Post([weak = std::weak_ptr<Handlers>(m_handlers)] {
        if (auto handlers = weak.lock()) {
            handlers->DispatchOldest();
        }
    });
}

}  // namespace services
