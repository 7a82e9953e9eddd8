#pragma once

#include "features/invoices/application/invoice_document_data.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace korvik::invoices {

// When the live preview renders and which result it keeps. Every request is a new
// generation; the rendering starts 250 ms after the last request, only one build runs at a
// time (a request whose delay ends while one runs waits for it, then the newest input is
// built), and only the result of the newest generation is ever kept. Qt Core only.
class InvoiceLivePreviewRenderer : public QObject
{
    Q_OBJECT

public:
    using Builder = std::function<QCoro::Task<QByteArray>(InvoiceDocumentData data)>;

    static constexpr int delayMs = 250;

    static QString failureText();

    // Without a builder the PDF is InvoicePdfDocument::buildData's.
    explicit InvoiceLivePreviewRenderer(Builder builder = {}, QObject *parent = nullptr);

    // A new generation for `input`: the pending rendering is dropped and a new one starts
    // after the delay.
    void request(std::shared_ptr<const InvoiceDocumentData> input);

    int generation() const { return m_generation; }
    int shownGeneration() const { return m_shownGeneration; }
    const std::optional<QByteArray> &bytes() const { return m_bytes; }
    const std::optional<QString> &error() const { return m_error; }
    // The bytes belong to the newest input.
    bool isCurrent() const { return m_bytes.has_value() && m_shownGeneration == m_generation; }
    bool isBuilding() const { return m_building; }
    bool isPending() const { return m_timer.isActive() || m_waiting; }
    int buildsStarted() const { return m_buildsStarted; }

Q_SIGNALS:
    void changed();

private:
    void startBuild();
    QCoro::Task<> build(std::shared_ptr<const InvoiceDocumentData> input, int generation);

    Builder m_builder;
    QTimer m_timer;
    std::shared_ptr<const InvoiceDocumentData> m_input;
    int m_generation = 0;
    int m_shownGeneration = 0;
    std::optional<QByteArray> m_bytes;
    std::optional<QString> m_error;
    bool m_building = false;
    // The delay of the newest request ended while a build was running.
    bool m_waiting = false;
    int m_buildsStarted = 0;
};

} // namespace korvik::invoices
