// What the background and the options page share about vantrel-browser-host: its name, how
// the browsers say that it is missing, and the version request that shows whether it answers.
// A classic script: the background loads it first (importScripts in Chromium's service worker,
// the manifest's script list in Firefox), the options page with a script tag.
'use strict';

globalThis.vantrelHost = (() => {
  const NAME = 'dev.vantrel.host';

  // What the browser says when no host of that name is registered for this extension, when the
  // registration does not admit it, or when its program cannot be started: Chromium's and
  // Firefox's wording.
  const MISSING_ERRORS = [
    /native messaging host not found/i,
    /native messaging host is forbidden/i,
    /failed to start native messaging host/i,
    /no such native application/i,
  ];

  function isMissing(errorText) {
    return MISSING_ERRORS.some((pattern) => pattern.test(errorText));
  }

  // Asks the host for its version alone (nothing is opened). Resolves to one of
  //   { state: 'ok', version }     the host answers;
  //   { state: 'old', answer }     a host that answers but does not know the version request;
  //   { state: 'missing', error }  the browser finds no host to start;
  //   { state: 'failed', error }   a host was started but gave no usable answer.
  async function askVersion(api) {
    let answer;
    try {
      answer = await api.runtime.sendNativeMessage(NAME, { type: 'version' });
    } catch (error) {
      const text = String(error?.message ?? error);
      return { state: isMissing(text) ? 'missing' : 'failed', error: text };
    }
    if (answer?.ok === true && typeof answer.version === 'string') {
      return { state: 'ok', version: answer.version };
    }
    if (answer?.ok === false && answer.code === 'protocol') return { state: 'old', answer };
    return { state: 'failed', error: JSON.stringify(answer) };
  }

  return { NAME, isMissing, askVersion };
})();
