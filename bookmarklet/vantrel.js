// The vantrel bookmarklet, readable form. On a Google Drive or Docs page it hands the page's
// address to the vantrel command through a "vantrel:" link; the desktop starts vantrel with
// the link (see the README for registering the link). vantrel.min.txt is this code as a
// javascript: link, and install.html offers that link to drag to the bookmarks bar.
(function () {
  var hosts = ['drive.google.com', 'docs.google.com'];
  if (hosts.indexOf(location.hostname.toLowerCase()) < 0) {
    // Anywhere else there is nothing to open: say so and stay on the page.
    alert('vantrel: このページは Google Drive / Docs ではありません。');
    return;
  }
  // The whole address, percent-encoded, so that its own "?", "&" and "#" stay inside "url".
  location.href = 'vantrel://open?url=' + encodeURIComponent(location.href);
})();
