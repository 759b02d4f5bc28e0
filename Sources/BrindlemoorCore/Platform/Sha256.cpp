#include "Platform/Sha256.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <new>

namespace brindlemoor {

namespace {

// Fetched once: looking the algorithm up for every hash costs more than hashing a short input.
// Nothing when the configured providers lack it.
const EVP_MD *sha256Algorithm()
{
    static const EVP_MD *const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm;
}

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
    if (!sha256Algorithm()) {
        m_portable = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
        return;
    }
    m_context = EVP_MD_CTX_new();
    if (!m_context)
        throw std::bad_alloc();
    begin();
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::begin()
{
    check(EVP_DigestInit_ex2(m_context, sha256Algorithm(), nullptr));
}

void Sha256::addData(QByteArrayView bytes)
{
    if (m_portable)
        m_portable->addData(bytes);
    else if (!bytes.isEmpty())
        check(EVP_DigestUpdate(m_context, bytes.data(), size_t(bytes.size())));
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
    check(EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char *>(digest.data()), &length));
    begin();
    return digest;
}

QString Sha256::hexResult()
{
    return hexDigits(result());
}

QByteArray Sha256::hash(QByteArrayView bytes)
{
    if (!sha256Algorithm())
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    check(EVP_Digest(bytes.data(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(digest.data()), &length,
                     sha256Algorithm(), nullptr));
    return digest;
}

QString Sha256::hexHash(QByteArrayView bytes)
{
    return hexDigits(hash(bytes));
}

} // namespace brindlemoor
