// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/Sha1.h"

#include <openssl/evp.h>

#include <QtGlobal>

namespace korvelin {

namespace {

// Fetched once: looking the algorithm up for every digest costs more than a short one.
const EVP_MD* sha1Algorithm() {
    static const EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return algorithm;
}

}  // namespace

Sha1::Sha1() {
    if (const EVP_MD* algorithm = sha1Algorithm()) {
        context_ = EVP_MD_CTX_new();
        if (context_ && EVP_DigestInit_ex(context_, algorithm, nullptr) == 1) return;
        EVP_MD_CTX_free(context_);
        context_ = nullptr;
    }
    portable_.emplace(QCryptographicHash::Sha1);
}

Sha1::~Sha1() {
    EVP_MD_CTX_free(context_);
}

void Sha1::add(QByteArrayView bytes) {
    if (portable_) {
        portable_->addData(bytes);
        return;
    }
    // Cannot fail once started; a record must never state a wrong digest, so were it to, the
    // program stops rather than go on.
    if (EVP_DigestUpdate(context_, bytes.data(), size_t(bytes.size())) != 1)
        qFatal("SHA-1: OpenSSL failed to add bytes");
}

QByteArray Sha1::result() {
    if (portable_) return portable_->result();
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context_, reinterpret_cast<unsigned char*>(digest.data()), &size) != 1)
        qFatal("SHA-1: OpenSSL failed to end the digest");
    digest.truncate(int(size));
    return digest;
}

}  // namespace korvelin
