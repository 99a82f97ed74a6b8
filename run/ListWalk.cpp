#include "run/ListWalk.h"

namespace korvelin {

Outcome walkList(const WalkHooks& hooks, std::stop_token stop, RunSink& sink) {
    QString prev;
    for (int i = 0; !stop.stop_requested(); ++i) {
        const QString address = hooks.address(i);
        auto list = hooks.links(address);
        if (!list) {
            if (list.error().kind == FetchError::Kind::Cancelled) break;
            const QString line = QStringLiteral("%1 %2 (%3)")
                                     .arg(hooks.failureNotice, address, list.error().reason());
            sink.log(line);
            return Failure(line);
        }
        const QStringList& links = list.value();
        if (links.isEmpty() || links.first() == prev) break;
        prev = links.first();
        if (!hooks.onPage(i, links)) break;
    }
    return Done{};
}

}  // namespace korvelin
