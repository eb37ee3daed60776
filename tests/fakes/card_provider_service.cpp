/*
 * Serves one self-contained script that puts a global MercadoPago constructor on the page and
 * draws a plain card form in the container named by the caller. The form's submit hands made-up
 * card data to the caller's onSubmit, with no request sent by the script itself. The C++ side only
 * holds the script's text and the route that returns it.
 */
#include "fakes/card_provider_service.hpp"

namespace qlm::fakes {

// The promise of create rejects for a kind other than "cardPayment" or a missing container.
// onReady waits for a later task, so handlers already attached to the promise run first. When the
// first included type is "debit_card", the only brand is debelo; otherwise the credit list is
// offered with visa chosen. Installments run from minimum to maximum, both included: 1 to 3 gives
// 1x, 2x, 3x. The amount must be a number: 19.9 shows as "Pay R$ 19.90". The token is 16 random
// bytes as 32 hex digits, unrelated to the card number typed.
const char* CardProviderFake::sdk_script() {
  // The JS delimiter lets the script hold quotes and parentheses unescaped; only a closing
  // parenthesis followed by JS and a quote would end it early.
  return R"JS((function () {
  "use strict";
  var CREDIT = ["master", "visa", "elo", "amex", "debelo"];
  function hex(bytes) {
    var values = new Uint8Array(bytes);
    crypto.getRandomValues(values);
    return Array.prototype.map.call(values, function (b) { return (b < 16 ? "0" : "") + b.toString(16); }).join("");
  }
  function field(label, control) {
    var row = document.createElement("label");
    row.style.cssText = "display:flex;flex-direction:column;gap:4px;font-size:12px;color:#b9c5d8";
    row.textContent = label;
    control.style.cssText = "padding:10px;border-radius:8px;border:1px solid rgba(150,195,245,.22);" +
      "background:#0c1a2b;color:#eef3fb;font:inherit";
    row.appendChild(control);
    return row;
  }
  function MercadoPago(publicKey, options) {
    if (!(this instanceof MercadoPago)) throw new TypeError("MercadoPago is a constructor");
    this.publicKey = publicKey;
    this.options = options || {};
  }
  MercadoPago.prototype.bricks = function () {
    return {
      create: function (kind, containerId, settings) {
        return new Promise(function (resolve, reject) {
          var host = document.getElementById(containerId);
          if (kind !== "cardPayment" || !host) {
            reject(new Error("no such brick"));
            return;
          }
          var methods = settings.customization.paymentMethods;
          var debit = methods.types.included[0] === "debit_card";
          var form = document.createElement("form");
          form.className = "stand-in-card";
          form.style.cssText = "display:flex;flex-direction:column;gap:10px;padding:14px;border-radius:12px;" +
            "border:1px solid rgba(86,170,255,.3);background:rgba(255,255,255,.03)";
          var number = document.createElement("input");
          number.value = debit ? "5067 2400 0000 0001" : "4509 9535 6623 3704";
          number.setAttribute("aria-label", "Card number");
          var brand = document.createElement("select");
          brand.setAttribute("aria-label", "Brand");
          (debit ? ["debelo"] : CREDIT).forEach(function (b) {
            var option = document.createElement("option");
            option.value = b;
            option.textContent = b;
            brand.appendChild(option);
          });
          brand.value = debit ? "debelo" : "visa";
          var installments = document.createElement("select");
          installments.setAttribute("aria-label", "Installments");
          for (var i = methods.minInstallments; i <= methods.maxInstallments; i++) {
            var o = document.createElement("option");
            o.value = String(i);
            o.textContent = i + "x";
            installments.appendChild(o);
          }
          var pay = document.createElement("button");
          pay.type = "submit";
          pay.textContent = "Pay R$ " + settings.initialization.amount.toFixed(2);
          pay.style.cssText = "padding:12px;border-radius:10px;border:0;background:#1274d0;color:#fff;font:inherit;cursor:pointer";
          form.append(field("Card number", number), field("Brand", brand), field("Installments", installments), pay);
          form.addEventListener("submit", function (event) {
            event.preventDefault();
            Promise.resolve(settings.callbacks.onSubmit({
              token: hex(16), payment_method_id: brand.value, issuer_id: "24",
              installments: Number(installments.value), payer: { email: settings.initialization.payer.email },
            })).catch(function () {});
          });
          host.replaceChildren(form);
          resolve({ unmount: function () { form.remove(); } });
          setTimeout(function () { settings.callbacks.onReady(); }, 0);
        });
      },
    };
  };
  window.MercadoPago = MercadoPago;
})();
)JS";
}

CardProviderFake::CardProviderFake(Scheme scheme) : FakeService(scheme) {
  on("GET", "/js/v2", [](const RecordedRequest&) {
    // The json helper is used just to set status and body; the content type is then replaced so
    // that the page receives a script.
    FakeReply reply = FakeReply::json(200, sdk_script());
    reply.content_type = "text/javascript";
    return reply;
  });
}

}  // namespace qlm::fakes
