/*
 * Joins a link's title, local address and web address into one UTF-8 block and cuts it apart again
 * at the two stored ends.
 */
#include "backup/PackedLink.h"

namespace korvelin {

PackedLink PackedLink::pack(const blogLink& link) {
    PackedLink packed;
    packed.id = link.id;
    packed.texts = link.title.toUtf8();
    // The ends count bytes, not characters: the title "é1" gives 3.
    packed.titleEnd = int(packed.texts.size());
    packed.texts += link.localURL.toUtf8();
    packed.localEnd = int(packed.texts.size());
    packed.texts += link.webURL.toUtf8();
    packed.texts.squeeze();
    return packed;
}

blogLink PackedLink::unpack() const {
    const QByteArrayView all(texts);
    return {id, QString::fromUtf8(all.first(titleEnd)),
            QString::fromUtf8(all.sliced(titleEnd, localEnd - titleEnd)),
            QString::fromUtf8(all.sliced(localEnd))};
}

}  // namespace korvelin
