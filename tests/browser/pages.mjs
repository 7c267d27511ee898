// The web pages the Chromium tests open: served over https on 127.0.0.1, since Drive's hosts
// are on Chromium's HSTS preload list, with a throwaway self-signed certificate; the browser
// reaches them through --host-resolver-rules.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';

export const PLAIN_PAGE =
  '<!doctype html><html><head><title>Drive</title></head><body>page</body></html>';

// Starts the server with its certificate in `dir`; `page(url)` gives the HTML of a request's
// path (default: a plain page). Resolves to the server, listening on a free port.
export async function startPageServer(dir, page = () => PLAIN_PAGE) {
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-subj',
    '/CN=drive.google.com', '-days', '1', '-keyout', key, '-out', cert], { stdio: 'ignore' });
  const server = https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) },
    (req, res) => {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      res.end(page(req.url));
    });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}
