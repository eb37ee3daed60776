// The card page: hosts the provider's card form for one reserved payment and hands the core only
// the nonce, the card token, the brand, the issuer and the installments. Every word it shows comes
// from the core's payload, written as text.
(function () {
  "use strict";

  var START_TIMEOUT_MS = 20000;
  var MAX_INSTALLMENTS = 18;
  var MP_LOCALES = ["pt-BR", "es-AR", "en-US"];
  var CREDIT_BRANDS = ["master", "visa", "elo", "amex"];
  var DEBIT_BRAND = "debelo";
  var CARD_TYPES = { credit: "credit_card", debit: "debit_card" };
  var TEXT_KEYS = ["title", "summary", "interest", "secure", "loading", "submitting", "processing", "challenge",
    "paid", "failed", "error", "unavailable", "cooldown", "retry", "close", "brand", "debitOne", "closeHint"];
  var CHALLENGE_ORIGIN = "__QLM_CHALLENGE_ORIGIN__";
  var KEY_FORM = /^(TEST-|APP_USR-)[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

  function plainObject(v) { return typeof v === "object" && v !== null && !Array.isArray(v); }
  function textOf(v, min, max) { return typeof v === "string" && v.length >= min && v.length <= max; }
  function safeInt(v, min, max) { return Number.isSafeInteger(v) && v >= min && v <= max; }

  function fundingAgrees(p) {
    if (!Array.isArray(p.brands) || !Array.isArray(p.cardTypes) || p.cardTypes.length !== 1) return false;
    if (p.funding === "credit") {
      return p.brands.length >= 1 && p.brands.every(function (b) { return CREDIT_BRANDS.indexOf(b) >= 0; }) &&
        p.cardTypes[0] === CARD_TYPES.credit;
    }
    if (p.funding === "debit") {
      return p.brands.length === 1 && p.brands[0] === DEBIT_BRAND && p.cardTypes[0] === CARD_TYPES.debit &&
        p.maxInstallments === 1;
    }
    return false;
  }

  // A copy of exactly the checked payload, or null.
  function readPayload() {
    var p = window.__QLM_CARD__;
    if (!plainObject(p)) return null;
    if (typeof p.nonce !== "string" || !/^[0-9a-f]{64}$/.test(p.nonce)) return null;
    if (typeof p.publicKey !== "string" || !KEY_FORM.test(p.publicKey)) return null;
    if (MP_LOCALES.indexOf(p.mpLocale) < 0) return null;
    if (!safeInt(p.amountCents, 1, 100000) || !safeInt(p.maxInstallments, 1, MAX_INSTALLMENTS)) return null;
    if (!textOf(p.payerEmail, 1, 254)) return null;
    if (!Array.isArray(p.brands) || p.brands.length < 1 || p.brands.length > 8 ||
        !p.brands.every(function (b) { return textOf(b, 1, 16); })) return null;
    if (!fundingAgrees(p) || !plainObject(p.text)) return null;
    var text = {};
    for (var i = 0; i < TEXT_KEYS.length; i++) {
      var value = p.text[TEXT_KEYS[i]];
      if (!textOf(value, 1, 600)) return null;
      text[TEXT_KEYS[i]] = value;
    }
    return {
      nonce: p.nonce, publicKey: p.publicKey, mpLocale: p.mpLocale, amountCents: p.amountCents,
      maxInstallments: p.maxInstallments, payerEmail: p.payerEmail, funding: p.funding,
      brands: p.brands.slice(), cardTypes: p.cardTypes.slice(), text: text,
    };
  }

  function byId(id) { return document.getElementById(id); }

  function setStatus(text, tone) {
    var line = byId("card-status");
    line.textContent = text;
    line.className = tone ? "card-status " + tone : "card-status";
  }

  function bridge() {
    var b = window.__QLM_BRIDGE__;
    return b && typeof b.invoke === "function" ? b : null;
  }

  function start() {
    var payload = readPayload();
    if (!payload) {
      setStatus("QUILLMOR", "bad");
      return;
    }
    var text = payload.text;
    var phase = "starting";
    var sdkLoaded = typeof window.MercadoPago === "function";
    var opened = false;
    var booting = false;
    var controller = null;
    var timer = 0;

    document.title = text.title;
    byId("card-title").textContent = text.title;
    byId("card-summary").textContent = text.summary;
    byId("card-interest").textContent = text.interest;
    byId("card-secure").textContent = text.secure;
    setStatus(text.loading, "");

    // Resolves true when the core accepted the event.
    function report(event) {
      var b = bridge();
      if (!b) return Promise.resolve(false);
      try {
        return b.invoke("card_page_event", { report: { nonce: payload.nonce, event: event } })
          .then(function () { return true; }, function () { return false; });
      } catch (e) {
        return Promise.resolve(false);
      }
    }

    function unmount() {
      try {
        if (controller && typeof controller.unmount === "function") controller.unmount();
      } catch (e) {
        // The form is going away either way.
      }
    }

    // Says nothing about a charge: a token may have been sent before a reload.
    function endNeutral() {
      phase = "failed";
      clearTimeout(timer);
      unmount();
      byId("card-brick").hidden = true;
      byId("card-actions").hidden = true;
      setStatus(text.error + " " + text.closeHint, "bad");
    }

    function startFailed(event) {
      if (phase !== "starting") return;
      endNeutral();
      report(event).then(function (accepted) {
        if (!accepted) return;
        setStatus(text.unavailable, "bad");
        var retry = byId("card-retry");
        var close = byId("card-close");
        retry.textContent = text.retry;
        close.textContent = text.close;
        retry.addEventListener("click", function () { location.reload(); }, { once: true });
        close.addEventListener("click", function () {
          report("close").then(function (ok) { if (!ok) endNeutral(); });
        });
        byId("card-actions").hidden = false;
      });
    }

    function started() {
      if (phase !== "starting") return;
      phase = "ready";
      clearTimeout(timer);
      setStatus("", "");
    }

    function onBrickError(error) {
      if (phase === "ready") {
        setStatus(text.error, "bad");
        return;
      }
      if (plainObject(error) && error.type === "non_critical") return;
      startFailed("brick_failed");
    }

    function submission(data) {
      if (!plainObject(data)) return { refusal: "error" };
      var method = data.payment_method_id == null ? "" : String(data.payment_method_id);
      var installments = Number(data.installments);
      var token = data.token == null ? "" : String(data.token);
      var issuer = data.issuer_id == null ? "" : String(data.issuer_id);
      if (payload.brands.indexOf(method) < 0) return { refusal: "brand" };
      if ((payload.funding === "debit" || method === DEBIT_BRAND) && installments !== 1) return { refusal: "debitOne" };
      if (!/^[0-9a-fA-F]{32}$/.test(token) || !/^[0-9]{1,20}$/.test(issuer) ||
          !safeInt(installments, 1, payload.maxInstallments)) return { refusal: "error" };
      return {
        submit: { nonce: payload.nonce, token: token, paymentMethodId: method, issuerId: issuer, installments: installments },
      };
    }

    function isChallengeUrl(url) {
      if (typeof url !== "string" || url.length > 2048 || url.indexOf("#") >= 0) return false;
      var parsed;
      try {
        parsed = new URL(url);
      } catch (e) {
        return false;
      }
      return parsed.origin === CHALLENGE_ORIGIN && parsed.username === "" && parsed.password === "";
    }

    function showChallenge(url) {
      if (!isChallengeUrl(url)) {
        setStatus(text.error, "bad");
        return;
      }
      var box = byId("card-challenge");
      var frame = document.createElement("iframe");
      frame.title = text.challenge;
      frame.setAttribute("sandbox", "allow-scripts allow-forms allow-same-origin");
      frame.referrerPolicy = "strict-origin";
      frame.src = url;
      box.replaceChildren(frame);
      box.hidden = false;
      setStatus(text.challenge, "");
      window.addEventListener("message", function done(event) {
        if (event.origin !== CHALLENGE_ORIGIN || event.source !== frame.contentWindow) return;
        if (!plainObject(event.data) || event.data.status !== "COMPLETE") return;
        window.removeEventListener("message", done);
        frame.remove();
        box.hidden = true;
        setStatus(text.processing + " " + text.closeHint, "");
      });
    }

    function outcome(result) {
      var hint = " " + text.closeHint;
      var kind = plainObject(result) ? result.outcome : "";
      if (kind === "paid") setStatus(text.paid + hint, "ok");
      else if (kind === "failed") setStatus(text.failed + hint, "bad");
      else if (kind === "unknown") setStatus(text.error + hint, "bad");
      else if (kind === "challenge") showChallenge(typeof result.challengeUrl === "string" ? result.challengeUrl : "");
      else setStatus(text.processing + hint, "");
    }

    // Only these refusals come before the service takes the token, so only they say nothing was
    // charged; every other failure stays neutral.
    function refused(failure) {
      var code = plainObject(failure) && typeof failure.code === "string" ? failure.code : "";
      var said = code === "CARD_UNAVAILABLE" ? text.unavailable
        : code === "CARD_COOLDOWN" || code === "RATE_LIMITED" ? text.cooldown : text.error;
      setStatus(said + " " + text.closeHint, "bad");
    }

    function send(data) {
      started();
      if (phase !== "ready") return Promise.reject(new Error("not ready"));
      var checked = submission(data);
      if (checked.refusal) {
        setStatus(text[checked.refusal], "bad");
        return Promise.reject(new Error(checked.refusal));
      }
      phase = "sent";
      setStatus(text.submitting, "");
      var b = bridge();
      var sent = b ? b.invoke("card_token_submit", { submit: checked.submit }) : Promise.reject(null);
      return Promise.resolve(sent).then(function (result) {
        unmount();
        outcome(result);
      }, function (failure) {
        unmount();
        refused(failure);
      });
    }

    function boot() {
      if (typeof window.MercadoPago !== "function") {
        startFailed("sdk_failed");
        return;
      }
      try {
        var provider = new window.MercadoPago(payload.publicKey, {
          locale: payload.mpLocale, advancedFraudPrevention: false, trackingDisabled: true,
        });
        var settings = {
          initialization: { amount: payload.amountCents / 100, payer: { email: payload.payerEmail } },
          customization: {
            paymentMethods: { minInstallments: 1, maxInstallments: payload.maxInstallments, types: { included: payload.cardTypes.slice() } },
            visual: { style: { theme: "dark" } },
          },
          callbacks: { onReady: started, onSubmit: send, onError: onBrickError },
        };
        Promise.resolve(provider.bricks().create("cardPayment", "card-brick", settings)).then(function (made) {
          controller = made;
          if (phase === "failed") unmount();
        }, function () {
          startFailed("brick_failed");
        });
      } catch (e) {
        startFailed("brick_failed");
      }
    }

    function tryBoot() {
      if (phase !== "starting" || !sdkLoaded || !opened || booting) return;
      booting = true;
      boot();
    }

    timer = setTimeout(function () { startFailed("start_timeout"); }, START_TIMEOUT_MS);
    if (!sdkLoaded) {
      var sdk = byId("mp-sdk");
      sdk.addEventListener("load", function () { sdkLoaded = true; tryBoot(); }, { once: true });
      sdk.addEventListener("error", function () { startFailed("sdk_failed"); }, { once: true });
    }
    report("opened").then(function (accepted) {
      if (accepted) {
        opened = true;
        tryBoot();
      } else if (phase === "starting") {
        endNeutral();
      }
    });
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start, { once: true });
  else start();
})();
