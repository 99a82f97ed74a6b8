#include "backup/PackedArticle.h"

#include "backup/IndexPage.h"

namespace korvelin {

PackedArticle PackedArticle::pack(const SavedArticle& saved) {
    PackedArticle packed;
    packed.id_ = saved.link.id;
    packed.refetched_ = saved.refetched;
    packed.texts_ = saved.link.title.toUtf8();
    packed.titleEnd_ = int(packed.texts_.size());
    packed.texts_ += saved.fileName.toUtf8();
    packed.fileEnd_ = int(packed.texts_.size());
    packed.texts_ += saved.link.webURL.toUtf8();
    packed.texts_.squeeze();
    return packed;
}

SavedArticle PackedArticle::unpack() const {
    const QByteArrayView texts(texts_);
    const QString fileName = QString::fromUtf8(texts.sliced(titleEnd_, fileEnd_ - titleEnd_));
    return {blogLink{id_, QString::fromUtf8(texts.first(titleEnd_)), localURLFor(fileName),
                     QString::fromUtf8(texts.sliced(fileEnd_))},
            fileName, refetched_};
}

}  // namespace korvelin
