<?xml version="1.0" encoding="UTF-8"?>
<!-- The printed History or Script: a table of the actions with their parameters. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:template match="/*">
    <html>
      <head>
        <title><xsl:value-of select="name()"/></title>
        <style>
          body { font-family: sans-serif; font-size: 10pt; }
          table { border-collapse: collapse; width: 100%; }
          th, td { border: 1px solid #888; padding: 2px 6px; text-align: left; vertical-align: top; }
          th { background: #ddd; }
          ul { margin: 0; padding-left: 1.2em; }
        </style>
      </head>
      <body>
        <h1><xsl:value-of select="name()"/></h1>
        <p>
          <xsl:value-of select="Fileinfo/User"/>
          <xsl:text>, </xsl:text>
          <xsl:value-of select="Fileinfo/Date"/>
          <xsl:text>, </xsl:text>
          <xsl:value-of select="Fileinfo/Application_Name"/>
          <xsl:text> </xsl:text>
          <xsl:value-of select="Fileinfo/Application_Version"/>
        </p>
        <table>
          <tr><th>#</th><th>Action</th><th>Parameters</th></tr>
          <xsl:for-each select="Action">
            <tr>
              <td><xsl:value-of select="position()"/></td>
              <td><xsl:value-of select="@Name"/></td>
              <td><xsl:if test="Parameter"><ul><xsl:apply-templates select="Parameter"/></ul></xsl:if></td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="Parameter">
    <li>
      <xsl:value-of select="@Name"/>
      <xsl:if test="@Value">
        <xsl:text>: </xsl:text>
        <xsl:value-of select="@Value"/>
      </xsl:if>
      <xsl:if test="Parameter"><ul><xsl:apply-templates select="Parameter"/></ul></xsl:if>
    </li>
  </xsl:template>
</xsl:stylesheet>
