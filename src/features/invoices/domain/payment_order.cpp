/*
 * Sorts payments by date and then id, in either direction, on a list taken by value.
 */
#include "features/invoices/domain/payment_order.h"

#include <algorithm>

namespace korvik::invoices {

namespace {

// Book order: a missing date sorts before every date, as NULL does in SQLite.
bool beforeInBook(const database::Payment &a, const database::Payment &b)
{
    if (a.paidOn.has_value() != b.paidOn.has_value())
        return !a.paidOn.has_value();
    if (a.paidOn && !a.paidOn->isAtSameMomentAs(*b.paidOn))
        return a.paidOn->isBefore(*b.paidOn);
    // std::sort is not stable, so the id settles the order of payments with equal dates.
    return a.id < b.id;
}

} // namespace

QList<database::Payment> paymentsLatestFirst(QList<database::Payment> payments)
{
    // Swapping the arguments keeps the strict order std::sort requires; negating the result would
    // not. Payments without a date come last.
    std::sort(payments.begin(), payments.end(),
              [](const database::Payment &a, const database::Payment &b) { return beforeInBook(b, a); });
    return payments;
}

QList<database::Payment> paymentsInBookOrder(QList<database::Payment> payments)
{
    std::sort(payments.begin(), payments.end(), beforeInBook);
    return payments;
}

} // namespace korvik::invoices
