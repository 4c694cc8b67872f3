"""A small CalDAV server of the tests' own: one calendar at /cal/ kept in memory, reached
only with HTTP Digest authentication (MD5, qop=auth), which Radicale does not offer. It lists
members by PROPFIND and getctag (no sync-collection) and answers calendar-multiget.

Usage: dav_test_server.py PORT USER PASSWORD MODE LOG
MODE "digest": a sound server. MODE "malformed": the member listing is cut short XML.
MODE "foreign": the listing also names members on another host and outside the calendar.
Every request's method, path and the authentication scheme it came with go to LOG."""
import hashlib
import http.server
import re
import secrets
import sys

PORT, USER, PASSWORD, MODE, LOG = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
REALM = "kirva-test"
EVENTS = {}  # name -> (etag, text)
CTAG = [0]
NONCES = set()


def md5(s):
    return hashlib.md5(s.encode()).hexdigest()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def authorized(self):
        auth = self.headers.get("Authorization", "")
        with open(LOG, "a") as f:
            f.write("%s %s %s\n" % (self.command, self.path, auth.split(" ")[0] if auth else "-"))
        if not auth.startswith("Digest "):
            return False
        fields = dict(re.findall(r'(\w+)="?([^",]*)"?', auth[7:]))
        if fields.get("username") != USER or fields.get("nonce") not in NONCES:
            return False
        ha1 = md5("%s:%s:%s" % (USER, REALM, PASSWORD))
        ha2 = md5("%s:%s" % (self.command, fields.get("uri", "")))
        expect = md5(":".join([ha1, fields["nonce"], fields.get("nc", ""), fields.get("cnonce", ""),
                               fields.get("qop", ""), ha2]))
        return expect == fields.get("response")

    def challenge(self):
        nonce = secrets.token_hex(16)
        NONCES.add(nonce)
        self.reply(401, b"", [("WWW-Authenticate", 'Digest realm="%s", qop="auth", nonce="%s", algorithm=MD5' % (REALM, nonce))])

    def body(self):
        n = int(self.headers.get("Content-Length", "0") or 0)
        return self.rfile.read(n).decode("utf-8") if n else ""

    def multistatus(self, parts):
        xml = '<?xml version="1.0" encoding="utf-8"?><d:multistatus xmlns:d="DAV:" ' \
              'xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/">' + "".join(parts) + \
              "</d:multistatus>"
        self.reply(207, xml.encode(), [("Content-Type", "application/xml; charset=utf-8")])

    def do_PROPFIND(self):
        req = self.body()
        if not self.authorized():
            return self.challenge()
        if not self.path.startswith("/cal"):
            return self.reply(404)
        depth = self.headers.get("Depth", "0")
        me = '<d:response><d:href>/cal/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/><c:calendar/>' \
             '</d:resourcetype><d:displayname>Test</d:displayname><cs:getctag>"%d"</cs:getctag></d:prop>' \
             '<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>' % CTAG[0]
        if depth == "0":
            return self.multistatus([me])
        if MODE == "malformed":
            return self.reply(207, b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:"><d:response><d:href>/cal/a.ics',
                              [("Content-Type", "application/xml")])
        parts = [me]
        for name, (etag, _) in sorted(EVENTS.items()):
            parts.append('<d:response><d:href>/cal/%s</d:href><d:propstat><d:prop><d:getetag>%s</d:getetag>'
                         '<d:resourcetype/></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>'
                         % (name, etag))
        if MODE == "foreign":
            for href in ("http://evil.example/cal/x.ics", "/other/y.ics", "/cal/../secret.ics"):
                parts.append('<d:response><d:href>%s</d:href><d:propstat><d:prop><d:getetag>"f"</d:getetag>'
                             '<d:resourcetype/></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>'
                             % href)
        self.multistatus(parts)
        del req

    def do_REPORT(self):
        req = self.body()
        if not self.authorized():
            return self.challenge()
        parts = []
        for href in re.findall(r"<d:href>([^<]*)</d:href>", req):
            name = href.rsplit("/", 1)[-1]
            if name in EVENTS:
                etag, text = EVENTS[name]
                esc = text.replace("&", "&amp;").replace("<", "&lt;")
                parts.append('<d:response><d:href>%s</d:href><d:propstat><d:prop><d:getetag>%s</d:getetag>'
                             '<c:calendar-data>%s</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status>'
                             '</d:propstat></d:response>' % (href, etag, esc))
            else:
                parts.append('<d:response><d:href>%s</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>' % href)
        self.multistatus(parts)

    def do_PUT(self):
        text = self.body()
        if not self.authorized():
            return self.challenge()
        name = self.path.rsplit("/", 1)[-1]
        if self.headers.get("If-None-Match") == "*" and name in EVENTS:
            return self.reply(412)
        if self.headers.get("If-Match") and (name not in EVENTS or EVENTS[name][0] != self.headers["If-Match"]):
            return self.reply(412)
        CTAG[0] += 1
        etag = '"e%d"' % CTAG[0]
        EVENTS[name] = (etag, text)
        self.reply(201, b"", [("ETag", etag)])

    def do_DELETE(self):
        self.body()
        if not self.authorized():
            return self.challenge()
        name = self.path.rsplit("/", 1)[-1]
        if name not in EVENTS:
            return self.reply(404)
        CTAG[0] += 1
        del EVENTS[name]
        self.reply(204)


http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler).serve_forever()
