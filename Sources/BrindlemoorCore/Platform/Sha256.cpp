#include "Platform/Sha256.h"

#include "Platform/OnDemandLibrary.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <new>

namespace brindlemoor {

namespace {

// libcrypto loads with the first hash rather than with the program, whose every start would pay
// for it. The algorithm is fetched once: looking it up for every hash costs more than hashing a
// short input. Without the library, or where its configured providers lack SHA-256, the hash is
// the portable one.
struct Crypto {
    OnDemandLibrary library{"libcrypto.so.3"};
    BRINDLEMOOR_LIBRARY_FUNCTION(contextNew, EVP_MD_CTX_new);
    BRINDLEMOOR_LIBRARY_FUNCTION(contextFree, EVP_MD_CTX_free);
    BRINDLEMOOR_LIBRARY_FUNCTION(init, EVP_DigestInit_ex2);
    BRINDLEMOOR_LIBRARY_FUNCTION(update, EVP_DigestUpdate);
    BRINDLEMOOR_LIBRARY_FUNCTION(finish, EVP_DigestFinal_ex);
    BRINDLEMOOR_LIBRARY_FUNCTION(digest, EVP_Digest);
    BRINDLEMOOR_LIBRARY_FUNCTION(fetch, EVP_MD_fetch);
    // Taken last: with any function missing, the portable hash.
    const EVP_MD *sha256 = library.failure() ? nullptr : fetch(nullptr, "SHA256", nullptr);
};

const Crypto &crypto()
{
    static Crypto loaded;
    return loaded;
}

constexpr qsizetype shortInput = 4096;

// With the algorithm fetched, libcrypto fails only when it cannot allocate.
void check(int status)
{
    if (status != 1)
        throw std::bad_alloc();
}

// Written straight into the string: keys of many small inputs are made in bulk.
QString hexDigits(const QByteArray &digest)
{
    static constexpr char16_t digits[] = u"0123456789abcdef";
    QString text(digest.size() * 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : digest) {
        *out++ = digits[(uchar(byte) >> 4) & 0xF];
        *out++ = digits[uchar(byte) & 0xF];
    }
    return text;
}

} // namespace

Sha256::Sha256()
{
    if (!crypto().sha256) {
        m_portable = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
        return;
    }
    m_context = crypto().contextNew();
    if (!m_context)
        throw std::bad_alloc();
    begin();
}

Sha256::~Sha256()
{
    if (m_context)
        crypto().contextFree(m_context);
}

void Sha256::begin()
{
    check(crypto().init(m_context, crypto().sha256, nullptr));
}

void Sha256::addData(QByteArrayView bytes)
{
    if (m_portable)
        m_portable->addData(bytes);
    else if (!bytes.isEmpty())
        check(crypto().update(m_context, bytes.data(), size_t(bytes.size())));
}

QByteArray Sha256::result()
{
    if (m_portable) {
        QByteArray digest = m_portable->result();
        m_portable->reset();
        return digest;
    }
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    check(crypto().finish(m_context, reinterpret_cast<unsigned char *>(digest.data()), &length));
    begin();
    return digest;
}

QString Sha256::hexResult()
{
    return hexDigits(result());
}

QByteArray Sha256::hash(QByteArrayView bytes)
{
    // A short input takes the portable hash, about as fast there, and loads no library: the trust
    // review hashes the repository's paths while the window opens.
    if (bytes.size() < shortInput || !crypto().sha256)
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    check(crypto().digest(bytes.data(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(digest.data()),
                          &length, crypto().sha256, nullptr));
    return digest;
}

QString Sha256::hexHash(QByteArrayView bytes)
{
    return hexDigits(hash(bytes));
}

} // namespace brindlemoor
